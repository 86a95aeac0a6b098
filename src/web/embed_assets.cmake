# Writes the page's script and style into a C++ header as raw strings, with the
# sha256 sources that the page's Content-Security-Policy allows them by. The script is
# meshoptimizer's decoder, as the library ships it, then the viewer, one after the
# other: the decoder declares itself as a module's export, so the two share one module.
# Run as: cmake -DDECODER=meshopt_decoder_reference.js -DSCRIPT=viewer.js
#         -DSTYLE=viewer.css -DOUT=page_assets.h -P embed_assets.cmake

# The base64 of the bytes that `hex` spells, padded.
function(hex_to_base64 hex out)
  set(alphabet "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/")
  string(LENGTH "${hex}" length)
  set(text "")
  set(at 0)
  while(at LESS length)
    math(EXPR left "${length} - ${at}")
    if(left GREATER_EQUAL 6)
      set(take 6)
    else()
      set(take ${left})
    endif()
    string(SUBSTRING "${hex}" ${at} ${take} group)
    # The group as 24 bits, short groups filled with zeros.
    if(take EQUAL 2)
      set(group "${group}0000")
    elseif(take EQUAL 4)
      set(group "${group}00")
    endif()
    math(EXPR bits "0x${group}")
    math(EXPR take_chars "${take} / 2 + 1")
    foreach(shift 18 12 6 0)
      if(take_chars GREATER 0)
        math(EXPR index "(${bits} >> ${shift}) & 63")
        string(SUBSTRING "${alphabet}" ${index} 1 char)
        string(APPEND text "${char}")
        math(EXPR take_chars "${take_chars} - 1")
      else()
        string(APPEND text "=")
      endif()
    endforeach()
    math(EXPR at "${at} + 6")
  endwhile()
  set(${out} "${text}" PARENT_SCOPE)
endfunction()

# The raw string of the files, one after the other, and its policy source.
function(embed name out_text)
  set(content "")
  foreach(path ${ARGN})
    file(READ "${path}" text)
    if(text MATCHES "\\)zerb_asset\"")
      message(FATAL_ERROR "${path} holds the raw string's end, )zerb_asset\"")
    endif()
    string(TOLOWER "${text}" lower)
    if(lower MATCHES "</(script|style)")
      message(FATAL_ERROR "${path} holds the end of its element, which would end it early")
    endif()
    string(APPEND content "${text}")
  endforeach()
  string(SHA256 digest "${content}")
  hex_to_base64("${digest}" hash)
  set(${out_text}
      "inline constexpr std::string_view k${name} = R\"zerb_asset(${content})zerb_asset\";\ninline constexpr std::string_view k${name}Hash = \"sha256-${hash}\";\n"
      PARENT_SCOPE)
endfunction()

embed(ViewerScript script "${DECODER}" "${SCRIPT}")
embed(ViewerStyle style "${STYLE}")
set(header "// The page's script and style, made from src/web and third_party/meshoptimizer at build time.\n")
string(APPEND header "#ifndef ZERB_WEB_PAGE_ASSETS_H_\n#define ZERB_WEB_PAGE_ASSETS_H_\n\n")
string(APPEND header "#include <string_view>\n\nnamespace zerb {\n\n${script}${style}\n")
string(APPEND header "}  // namespace zerb\n\n#endif  // ZERB_WEB_PAGE_ASSETS_H_\n")
# Replaced only when changed, so that nothing that includes it is built again for nothing.
file(WRITE "${OUT}.new" "${header}")
file(COPY_FILE "${OUT}.new" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.new")
