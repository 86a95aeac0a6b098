// Packs the mesh of a zerb page again as another glTF writer might: float positions
// through meshoptimizer's exponential filter, normals 16-bit through its octahedral
// one, 32-bit indices as an index sequence, every view in its vertex codec's second
// version; the viewer must draw the page as it drew the first.
// Usage: node html_repack.js MODULES_DIR IN.html OUT.html
'use strict';

const fs = require('fs');
const path = require('path');
const {pathToFileURL} = require('url');

const [modules, input, output] = process.argv.slice(2);
const kOpen = '<script type="application/octet-stream" id="zerb-mesh">';

(async () => {
  const library = (file) => pathToFileURL(path.join(modules, 'meshoptimizer', file)).href;
  const {MeshoptDecoder: decoder} = await import(library('meshopt_decoder.mjs'));
  const {MeshoptEncoder: encoder} = await import(library('meshopt_encoder.js'));
  await decoder.ready;
  await encoder.ready;

  const page = fs.readFileSync(input, 'utf8');
  const start = page.indexOf(kOpen) + kOpen.length;
  const end = page.indexOf('</script>', start);
  const glb = Buffer.from(page.slice(start, end).replace(/\s/g, ''), 'base64');
  const jsonLength = glb.readUInt32LE(12);
  const json = JSON.parse(glb.toString('utf8', 20, 20 + jsonLength));
  const bin = glb.subarray(28 + jsonLength);

  // An accessor's elements as numbers, from its view unpacked.
  const elements = (accessor) => {
    const e = json.bufferViews[accessor.bufferView].extensions.EXT_meshopt_compression;
    const bytes = new Uint8Array(e.count * e.byteStride);
    decoder.decodeGltfBuffer(bytes, e.count, e.byteStride,
      bin.subarray(e.byteOffset, e.byteOffset + e.byteLength), e.mode, e.filter);
    const data = new DataView(bytes.buffer);
    const read = {5120: (at) => data.getInt8(at), 5123: (at) => data.getUint16(at, true)};
    const size = {5120: 1, 5123: 2}[accessor.componentType];
    const components = {SCALAR: 1, VEC3: 3, VEC4: 4}[accessor.type];
    const values = [];
    for (let i = 0; i < accessor.count; ++i) {
      for (let c = 0; c < components; ++c) {
        values.push(read[accessor.componentType](i * e.byteStride + c * size));
      }
    }
    return {values, bytes, stride: e.byteStride};
  };

  const packed = [];
  let packedSize = 0;
  let plainSize = 0;
  const views = [];
  const addView = (bytes, count, stride, mode, filter, target) => {
    const data = encoder.encodeGltfBuffer(bytes, count, stride, mode, 1);
    views.push({buffer: 1, byteOffset: plainSize, byteLength: count * stride,
      byteStride: mode === 'ATTRIBUTES' ? stride : undefined, target,
      extensions: {EXT_meshopt_compression: {buffer: 0, byteOffset: packedSize,
        byteLength: data.length, byteStride: stride, count, mode, filter}}});
    packed.push(data, new Uint8Array((4 - data.length % 4) % 4));
    packedSize += data.length + (4 - data.length % 4) % 4;
    plainSize += count * stride;
    return views.length - 1;
  };

  const accessors = json.accessors.map((a) => Object.assign({}, a));
  for (const mesh of json.meshes) {
    for (const primitive of mesh.primitives) {
      const at = primitive.attributes;
      const position = accessors[at.POSITION];
      const floats = Float32Array.from(elements(json.accessors[at.POSITION]).values);
      position.bufferView = addView(encoder.encodeFilterExp(floats, position.count, 12, 24),
        position.count, 12, 'ATTRIBUTES', 'EXPONENTIAL', 34962);
      position.componentType = 5126;
      const normal = accessors[at.NORMAL];
      const n = elements(json.accessors[at.NORMAL]).values;
      const quads = new Float32Array(normal.count * 4);
      for (let i = 0; i < normal.count; ++i) {
        for (let c = 0; c < 3; ++c) quads[i * 4 + c] = Math.max(n[i * 3 + c] / 127, -1);
      }
      normal.bufferView = addView(encoder.encodeFilterOct(quads, normal.count, 8, 16),
        normal.count, 8, 'ATTRIBUTES', 'OCTAHEDRAL', 34962);
      normal.componentType = 5122;
      if (at.COLOR_0 !== undefined) {
        const color = accessors[at.COLOR_0];
        const {bytes, stride} = elements(json.accessors[at.COLOR_0]);
        color.bufferView = addView(bytes, color.count, stride, 'ATTRIBUTES', undefined, 34962);
      }
      const index = accessors[primitive.indices];
      const wide = Uint32Array.from(elements(json.accessors[primitive.indices]).values);
      index.bufferView = addView(new Uint8Array(wide.buffer), index.count, 4, 'INDICES',
        undefined, 34963);
      index.componentType = 5125;
    }
  }
  json.accessors = accessors;
  json.bufferViews = views;
  json.buffers = [{byteLength: packedSize},
    {byteLength: plainSize, extensions: {EXT_meshopt_compression: {fallback: true}}}];

  let text = JSON.stringify(json);
  text += ' '.repeat((4 - text.length % 4) % 4);
  const header = Buffer.alloc(20);
  header.writeUInt32LE(0x46546C67, 0);
  header.writeUInt32LE(2, 4);
  header.writeUInt32LE(28 + text.length + packedSize, 8);
  header.writeUInt32LE(text.length, 12);
  header.writeUInt32LE(0x4E4F534A, 16);
  const binHeader = Buffer.alloc(8);
  binHeader.writeUInt32LE(packedSize, 0);
  binHeader.writeUInt32LE(0x004E4942, 4);
  const file = Buffer.concat([header, Buffer.from(text), binHeader, ...packed]);
  const base64 = file.toString('base64').replace(/.{1,128}/g, '$&\n');
  fs.writeFileSync(output, page.slice(0, start) + '\n' + base64 + page.slice(end));
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
