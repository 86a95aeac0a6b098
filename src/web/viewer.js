// The viewer of the page that --html writes: the glTF binary embedded in the page,
// drawn with WebGL2 as the standalone POV-Ray picture frames and lights it; drag to
// turn it, the wheel or a pinch to zoom, a double click to frame it again. The page
// puts meshoptimizer's decoder (MeshoptDecoder) ahead of it in the same module.
'use strict';

(() => {
  // The picture's background, as the standalone scene's (sRGB).
  const kBackground = [0.12, 0.16, 0.22];
  // The lights' colours, as POV-Ray 3.7's key, fill and rim (linear light).
  const kLightColors = [[1, 1, 1], [0.45, 0.45, 0.5], [0.8, 0.8, 0.8]];
  const kComponentTypes = {5120: 'BYTE', 5121: 'UNSIGNED_BYTE', 5122: 'SHORT',
    5123: 'UNSIGNED_SHORT', 5125: 'UNSIGNED_INT', 5126: 'FLOAT'};
  const kComponents = {SCALAR: 1, VEC2: 2, VEC3: 3, VEC4: 4};
  // What the viewer knows of the extensions a mesh may require.
  const kKnownExtensions = ['EXT_meshopt_compression', 'KHR_mesh_quantization'];
  // EXT_meshopt_compression's modes and filters, and the strides each allows.
  const kPackedStrides = {
    ATTRIBUTES: (stride) => stride % 4 === 0 && stride <= 256,
    TRIANGLES: (stride) => stride === 2 || stride === 4,
    INDICES: (stride) => stride === 2 || stride === 4,
  };
  const kPackedFilters = {
    NONE: () => true,
    OCTAHEDRAL: (stride) => stride === 4 || stride === 8,
    QUATERNION: (stride) => stride === 8,
    EXPONENTIAL: (stride) => stride % 4 === 0,
  };
  const kTurnPerPixel = 0.01;  // radians
  const kZoomPerWheelPixel = 0.002;
  const kLeastZoom = 0.05;
  const kMostZoom = 200;

  const canvas = document.getElementById('view');
  const message = document.getElementById('message');

  function fail(text) {
    message.textContent = text;
    message.hidden = false;
    document.documentElement.dataset.failed = text;
  }

  // ---- The mesh: base64 text to bytes, the GLB's chunks, its accessors.

  function decodeBase64(text) {
    const table = new Int8Array(128).fill(-1);
    const alphabet = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/';
    for (let i = 0; i < 64; ++i) table[alphabet.charCodeAt(i)] = i;
    const bytes = new Uint8Array(Math.floor(text.length * 3 / 4));
    let n = 0;
    let bits = 0;
    let count = 0;
    for (let i = 0; i < text.length; ++i) {
      const c = text.charCodeAt(i);
      const v = c < 128 ? table[c] : -1;
      if (v < 0) continue;  // line ends and padding
      bits = (bits << 6) | v;
      if (++count === 4) {
        bytes[n++] = bits >> 16;
        bytes[n++] = (bits >> 8) & 255;
        bytes[n++] = bits & 255;
        bits = 0;
        count = 0;
      }
    }
    if (count === 3) {
      bytes[n++] = bits >> 10;
      bytes[n++] = (bits >> 2) & 255;
    } else if (count === 2) {
      bytes[n++] = bits >> 4;
    }
    return bytes.subarray(0, n);
  }

  function parseGlb(bytes) {
    const data = new DataView(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    if (bytes.byteLength < 20 || data.getUint32(0, true) !== 0x46546C67) {
      throw new Error('the page holds no glTF binary');
    }
    const jsonLength = data.getUint32(12, true);
    const json = JSON.parse(new TextDecoder().decode(bytes.subarray(20, 20 + jsonLength)));
    let bin = new Uint8Array(0);
    const binAt = 20 + jsonLength;
    if (binAt + 8 <= bytes.byteLength) {
      bin = bytes.subarray(binAt + 8, binAt + 8 + data.getUint32(binAt, true));
    }
    for (const name of json.extensionsRequired || []) {
      if (!kKnownExtensions.includes(name)) {
        throw new Error('the mesh needs ' + name + ', which this viewer lacks');
      }
    }
    return {json, bin};
  }

  // The bytes of each buffer view, unpacked where meshoptimizer packed them; the
  // binary chunk is the first buffer, and a packed view's fallback buffer may hold none.
  function viewBytes(glb, index) {
    const json = glb.json;
    const view = (json.bufferViews || [])[index];
    if (!view) throw new Error('an accessor names buffer view ' + index + ', which is not there');
    const bufferBytes = (b) => {
      const buffer = (json.buffers || [])[b];
      if (b !== 0 || !buffer || buffer.uri !== undefined) {
        throw new Error('buffer ' + b + ' is not the binary chunk, the one buffer a page holds');
      }
      return glb.bin;
    };
    const slice = (b, offset, length) => {
      const bytes = bufferBytes(b);
      if (offset + length > bytes.byteLength) {
        throw new Error('buffer view ' + index + ' runs past its buffer');
      }
      return bytes.subarray(offset, offset + length);
    };
    const packed = (view.extensions || {}).EXT_meshopt_compression;
    if (!packed) return slice(view.buffer, view.byteOffset || 0, view.byteLength);
    const mode = packed.mode;
    const filter = packed.filter || 'NONE';
    const allows = (table, name) => Object.hasOwn(table, name) && table[name](packed.byteStride);
    if (!allows(kPackedStrides, mode) || !allows(kPackedFilters, filter) ||
        (mode !== 'ATTRIBUTES' && filter !== 'NONE')) {
      throw new Error('buffer view ' + index + ' is packed as ' + mode + ' by ' + filter +
        ' with a stride of ' + packed.byteStride +
        ', which EXT_meshopt_compression does not allow');
    }
    const source = slice(packed.buffer, packed.byteOffset || 0, packed.byteLength);
    const bytes = new Uint8Array(packed.count * packed.byteStride);
    try {
      MeshoptDecoder.decodeGltfBuffer(bytes, packed.count, packed.byteStride, source, mode,
        filter);
    } catch (e) {
      throw new Error('buffer view ' + index + ' does not unpack (' + e.message + ')');
    }
    return bytes;
  }

  // The node's transform as a column-major 4x4 matrix.
  function nodeMatrix(node) {
    if (node.matrix) return node.matrix.slice();
    const [tx, ty, tz] = node.translation || [0, 0, 0];
    const [x, y, z, w] = node.rotation || [0, 0, 0, 1];
    const [sx, sy, sz] = node.scale || [1, 1, 1];
    return [
      (1 - 2 * (y * y + z * z)) * sx, 2 * (x * y + z * w) * sx, 2 * (x * z - y * w) * sx, 0,
      2 * (x * y - z * w) * sy, (1 - 2 * (x * x + z * z)) * sy, 2 * (y * z + x * w) * sy, 0,
      2 * (x * z + y * w) * sz, 2 * (y * z - x * w) * sz, (1 - 2 * (x * x + y * y)) * sz, 0,
      tx, ty, tz, 1];
  }

  // Column-major 4x4 product.
  function multiply4(a, b) {
    const m = new Array(16);
    for (let c = 0; c < 4; ++c) {
      for (let r = 0; r < 4; ++r) {
        let sum = 0;
        for (let k = 0; k < 4; ++k) sum += a[k * 4 + r] * b[c * 4 + k];
        m[c * 4 + r] = sum;
      }
    }
    return m;
  }

  // The upper 3x3 of a 4x4 matrix, inverted and transposed: how normals turn.
  function normalMatrix(m) {
    const a = [m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]];
    const c = [
      a[4] * a[8] - a[5] * a[7], a[5] * a[6] - a[3] * a[8], a[3] * a[7] - a[4] * a[6],
      a[2] * a[7] - a[1] * a[8], a[0] * a[8] - a[2] * a[6], a[1] * a[6] - a[0] * a[7],
      a[1] * a[5] - a[2] * a[4], a[2] * a[3] - a[0] * a[5], a[0] * a[4] - a[1] * a[3]];
    const det = a[0] * c[0] + a[1] * c[1] + a[2] * c[2];
    return c.map((v) => v / det);
  }

  // ---- Drawing.

  const kVertexShader = `#version 300 es
    in vec3 aPosition;
    in vec3 aNormal;
    in vec3 aColor;
    uniform mat4 uModel;
    uniform mat3 uNormal;
    uniform mat3 uTurn;
    uniform vec3 uCentre;
    uniform float uDistance;
    uniform mat4 uProjection;
    out vec3 vPlace;
    out vec3 vNormal;
    out vec3 vColor;
    void main() {
      vec3 world = (uModel * vec4(aPosition, 1.0)).xyz;
      vPlace = uTurn * (world - uCentre) - vec3(0.0, 0.0, uDistance);
      vNormal = uTurn * (uNormal * aNormal);
      vColor = aColor;
      gl_Position = uProjection * vec4(vPlace, 1.0);
    }`;

  // Lambert and Phong as POV-Ray's default finish with the standalone texture's phong
  // 0.4, phong_size 20, in linear light, shown in sRGB.
  const kFragmentShader = `#version 300 es
    precision highp float;
    in vec3 vPlace;
    in vec3 vNormal;
    in vec3 vColor;
    uniform vec3 uLights[3];
    uniform vec3 uLightColors[3];
    out vec4 outColor;
    vec3 toSrgb(vec3 c) {
      c = clamp(c, 0.0, 1.0);
      return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
    }
    void main() {
      vec3 n = normalize(vNormal);
      vec3 toEye = vec3(0.0, 0.0, 1.0);
      if (dot(n, toEye) < 0.0) n = -n;
      vec3 lit = vColor * 0.03;
      for (int i = 0; i < 3; ++i) {
        vec3 l = normalize(uLights[i] - vPlace);
        float diffuse = max(dot(n, l), 0.0);
        vec3 r = reflect(-l, n);
        float phong = diffuse > 0.0 ? pow(max(dot(r, toEye), 0.0), 20.0) : 0.0;
        lit += uLightColors[i] * (vColor * 0.6 * diffuse + 0.4 * phong);
      }
      outColor = vec4(toSrgb(lit), 1.0);
    }`;

  function compile(gl, type, source) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
      throw new Error('a shader did not compile: ' + gl.getShaderInfoLog(shader));
    }
    return shader;
  }

  function program(gl) {
    const p = gl.createProgram();
    gl.attachShader(p, compile(gl, gl.VERTEX_SHADER, kVertexShader));
    gl.attachShader(p, compile(gl, gl.FRAGMENT_SHADER, kFragmentShader));
    gl.bindAttribLocation(p, 0, 'aPosition');
    gl.bindAttribLocation(p, 1, 'aNormal');
    gl.bindAttribLocation(p, 2, 'aColor');
    gl.linkProgram(p);
    if (!gl.getProgramParameter(p, gl.LINK_STATUS)) {
      throw new Error('the shaders did not link: ' + gl.getProgramInfoLog(p));
    }
    return p;
  }

  // Each buffer view the primitives use, uploaded once as the target it is for.
  function uploader(gl, glb) {
    const buffers = new Map();
    return (viewIndex, target) => {
      if (!buffers.has(viewIndex)) {
        const buffer = gl.createBuffer();
        gl.bindBuffer(target, buffer);
        gl.bufferData(target, viewBytes(glb, viewIndex), gl.STATIC_DRAW);
        buffers.set(viewIndex, buffer);
      }
      gl.bindBuffer(target, buffers.get(viewIndex));
    };
  }

  function primitiveDraw(gl, glb, bind, primitive, baseColor) {
    const json = glb.json;
    const vao = gl.createVertexArray();
    gl.bindVertexArray(vao);
    const attribute = (name, location) => {
      const index = primitive.attributes[name];
      if (index === undefined) return false;
      const a = json.accessors[index];
      const view = json.bufferViews[a.bufferView] || {};
      bind(a.bufferView, gl.ARRAY_BUFFER);
      gl.enableVertexAttribArray(location);
      gl.vertexAttribPointer(location, kComponents[a.type], gl[kComponentTypes[a.componentType]],
        !!a.normalized, view.byteStride || 0, a.byteOffset || 0);
      return true;
    };
    attribute('POSITION', 0);
    attribute('NORMAL', 1);
    if (!attribute('COLOR_0', 2)) gl.vertexAttrib3f(2, baseColor[0], baseColor[1], baseColor[2]);
    const indices = json.accessors[primitive.indices];
    bind(indices.bufferView, gl.ELEMENT_ARRAY_BUFFER);
    gl.bindVertexArray(null);
    return {vao, count: indices.count, type: gl[kComponentTypes[indices.componentType]],
      offset: indices.byteOffset || 0};
  }

  // What to draw: each primitive of each mesh node of the scene, with the transforms of
  // the node and of every node above it.
  function drawList(gl, glb) {
    const json = glb.json;
    const nodes = json.nodes || [];
    const bind = uploader(gl, glb);
    const list = [];
    let roots = ((json.scenes || [])[json.scene || 0] || {}).nodes;
    if (!roots) {
      const children = new Set(nodes.flatMap((node) => node.children || []));
      roots = nodes.map((node, i) => i).filter((i) => !children.has(i));
    }
    const visit = (index, parent, depth) => {
      const node = nodes[index];
      if (!node || depth > nodes.length) throw new Error('the mesh\'s nodes do not form a tree');
      const model = multiply4(parent, nodeMatrix(node));
      if (node.mesh !== undefined) addMesh(node.mesh, model);
      for (const child of node.children || []) visit(child, model, depth + 1);
    };
    const addMesh = (meshIndex, model) => {
      for (const primitive of json.meshes[meshIndex].primitives) {
        if (primitive.indices === undefined) continue;
        const material = (json.materials || [])[primitive.material] || {};
        const pbr = material.pbrMetallicRoughness || {};
        const base = pbr.baseColorFactor || [1, 1, 1, 1];
        const draw = primitiveDraw(gl, glb, bind, primitive, base);
        list.push(Object.assign(draw, {model, normal: normalMatrix(model)}));
      }
    };
    const identity = [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    for (const root of roots) visit(root, identity, 0);
    return list;
  }

  // ---- The view: the standalone camera's axes and framing, turned and zoomed.

  function dot(a, b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

  // A world point as the camera sees it before any turn: right, up, and back from the
  // camera. POV-Ray's camera space is left-handed: the picture keeps its handedness.
  function cameraPlace(view, p) {
    const d = [p[0] - view.centre[0], p[1] - view.centre[1], p[2] - view.centre[2]];
    return [dot(view.right, d), dot(view.up, d), -dot(view.forward, d) - view.distance];
  }

  // 3x3 column-major products and turns.
  function multiply3(a, b) {
    const m = new Array(9);
    for (let c = 0; c < 3; ++c) {
      for (let r = 0; r < 3; ++r) {
        m[c * 3 + r] = a[r] * b[c * 3] + a[3 + r] * b[c * 3 + 1] + a[6 + r] * b[c * 3 + 2];
      }
    }
    return m;
  }

  function turnAbout(axis, angle) {
    const [x, y, z] = axis;
    const c = Math.cos(angle);
    const s = Math.sin(angle);
    const t = 1 - c;
    return [t * x * x + c, t * x * y + s * z, t * x * z - s * y,
      t * x * y - s * z, t * y * y + c, t * y * z + s * x,
      t * x * z + s * y, t * y * z - s * x, t * z * z + c];
  }

  function start() {
    const view = JSON.parse(document.getElementById('zerb-view').textContent);
    const glb = parseGlb(decodeBase64(document.getElementById('zerb-mesh').textContent));
    const gl = canvas.getContext('webgl2', {antialias: true});
    if (!gl) throw new Error('this browser has no WebGL2');
    const shaders = program(gl);
    const uniform = (name) => gl.getUniformLocation(shaders, name);
    const list = drawList(gl, glb);
    const lights = [view.key, view.fill, view.rim].map((p) => cameraPlace(view, p));
    // World to camera: right, up and back as the rows.
    const toCamera = [view.right[0], view.up[0], -view.forward[0],
      view.right[1], view.up[1], -view.forward[1],
      view.right[2], view.up[2], -view.forward[2]];
    let turn = toCamera;
    let zoom = 1;
    let pending = false;
    let frames = 0;

    function draw() {
      pending = false;
      const ratio = window.devicePixelRatio || 1;
      const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
      const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
      if (canvas.width !== width || canvas.height !== height) {
        canvas.width = width;
        canvas.height = height;
      }
      gl.viewport(0, 0, width, height);
      // As the standalone scene: the two margins across the shorter side take a tenth
      // of the picture's height, the framed box the rest.
      const aspect = width / height;
      const margins = 0.1 * Math.min(aspect, 1);
      const shown = Math.max(view.height / (1 - margins), view.width / (aspect - margins)) / zoom;
      const top = shown / 2;
      const right = top * aspect;
      const near = view.distance - 1.5 * view.radius;
      const far = view.distance + 1.5 * view.radius;
      const projection = [1 / right, 0, 0, 0, 0, 1 / top, 0, 0,
        0, 0, -2 / (far - near), 0, 0, 0, -(far + near) / (far - near), 1];
      gl.clearColor(kBackground[0], kBackground[1], kBackground[2], 1);
      gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
      gl.enable(gl.DEPTH_TEST);
      gl.useProgram(shaders);
      gl.uniformMatrix3fv(uniform('uTurn'), false, turn);
      gl.uniform3fv(uniform('uCentre'), view.centre);
      gl.uniform1f(uniform('uDistance'), view.distance);
      gl.uniformMatrix4fv(uniform('uProjection'), false, projection);
      gl.uniform3fv(uniform('uLights'), lights.flat());
      gl.uniform3fv(uniform('uLightColors'), kLightColors.flat());
      for (const item of list) {
        gl.uniformMatrix4fv(uniform('uModel'), false, item.model);
        gl.uniformMatrix3fv(uniform('uNormal'), false, item.normal);
        gl.bindVertexArray(item.vao);
        gl.drawElements(gl.TRIANGLES, item.count, item.type, item.offset);
      }
      gl.bindVertexArray(null);
      gl.finish();
      frames += 1;
      document.documentElement.dataset.frames = String(frames);
      if (frames === 1) document.documentElement.dataset.firstFrameMs = String(performance.now());
    }

    function redraw() {
      if (!pending) {
        pending = true;
        requestAnimationFrame(draw);
      }
    }

    function zoomBy(factor) {
      zoom = Math.min(kMostZoom, Math.max(kLeastZoom, zoom * factor));
      redraw();
    }

    // One pointer turns the object; two pinch.
    const pointers = new Map();
    let pinch = 0;
    const spread = () => {
      const [a, b] = [...pointers.values()];
      return Math.hypot(a.x - b.x, a.y - b.y);
    };
    canvas.addEventListener('pointerdown', (e) => {
      canvas.setPointerCapture(e.pointerId);
      pointers.set(e.pointerId, {x: e.clientX, y: e.clientY});
      if (pointers.size === 2) pinch = spread();
    });
    canvas.addEventListener('pointermove', (e) => {
      const last = pointers.get(e.pointerId);
      if (!last) return;
      const dx = e.clientX - last.x;
      const dy = e.clientY - last.y;
      last.x = e.clientX;
      last.y = e.clientY;
      if (pointers.size === 1) {
        const angle = Math.hypot(dx, dy) * kTurnPerPixel;
        if (angle === 0) return;
        // About the axis across the drag, in the camera's space (y up on the screen).
        const length = Math.hypot(dx, dy);
        turn = multiply3(turnAbout([dy / length, dx / length, 0], angle), turn);
        redraw();
      } else if (pointers.size === 2) {
        const now = spread();
        if (pinch > 0 && now > 0) zoomBy(now / pinch);
        pinch = now;
      }
    });
    const release = (e) => {
      pointers.delete(e.pointerId);
      pinch = pointers.size === 2 ? spread() : 0;
    };
    canvas.addEventListener('pointerup', release);
    canvas.addEventListener('pointercancel', release);
    canvas.addEventListener('wheel', (e) => {
      e.preventDefault();
      const unit = e.deltaMode === 1 ? 16 : e.deltaMode === 2 ? 400 : 1;  // lines, pages
      const pixels = e.deltaY * unit;
      zoomBy(Math.exp(-pixels * kZoomPerWheelPixel));
    }, {passive: false});
    canvas.addEventListener('dblclick', () => {
      turn = toCamera;
      zoom = 1;
      redraw();
    });
    window.addEventListener('resize', redraw);
    canvas.addEventListener('webglcontextlost', (e) => {
      e.preventDefault();
      fail('The browser took the picture\'s graphics away: reload the page to see it again.');
    });
    redraw();
  }

  // ---- The legend's colours, set through the style object: the page's policy allows
  // no style attribute.

  function paintLegend() {
    const bar = document.getElementById('bar');
    if (bar) {
      const colors = bar.dataset.colors.split(' ');
      bar.width = colors.length;
      const context = bar.getContext('2d');
      colors.forEach((hex, i) => {
        context.fillStyle = '#' + hex;
        context.fillRect(i, 0, 1, 1);
      });
    }
    for (const swatch of document.querySelectorAll('.swatch')) {
      swatch.style.backgroundColor = '#' + swatch.dataset.color;
    }
  }

  paintLegend();
  try {
    start();
  } catch (e) {
    fail('The object cannot be shown: ' + e.message + '.');
  }
})();
