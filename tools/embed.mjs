#!/usr/bin/env node
// Build-time embedding into generated C++ sources.
//   embed.mjs page <dist-dir> <out.cpp>      every file as a raw brotli stream
//   embed.mjs text <file> <symbol> <out.cpp> a text file as a std::string_view
//   embed.mjs icon <png> <out.cpp>           a 512x512 RGBA PNG as raw pixels
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

function bytesLiteral(buf) {
  const parts = [];
  for (let i = 0; i < buf.length; i += 24) {
    parts.push(Array.from(buf.subarray(i, i + 24), (b) => `${b}`).join(','));
  }
  return parts.join(',\n');
}

function writeIfChanged(out, text) {
  if (fs.existsSync(out) && fs.readFileSync(out, 'utf8') === text) return;
  fs.mkdirSync(path.dirname(out), { recursive: true });
  fs.writeFileSync(out, text);
}

function listFiles(root, dir = root) {
  return fs.readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const full = path.join(dir, entry.name);
    return entry.isDirectory() ? listFiles(root, full) : [full];
  });
}

function page(distDir, out) {
  const files = listFiles(distDir).sort();
  if (!files.some((f) => path.relative(distDir, f) === 'index.html')) {
    throw new Error(`${distDir} has no index.html: build the page first`);
  }
  let body = '#include "core/page_files.hpp"\n\nnamespace lumoth {\nnamespace {\n';
  const rows = [];
  files.forEach((file, i) => {
    const rel = '/' + path.relative(distDir, file).split(path.sep).join('/');
    const compressed = zlib.brotliCompressSync(fs.readFileSync(file), {
      params: { [zlib.constants.BROTLI_PARAM_QUALITY]: 11 },
    });
    body += `const std::uint8_t kFile${i}[] = {\n${bytesLiteral(compressed)}};\n`;
    rows.push(`  {${JSON.stringify(rel)}, kFile${i}, sizeof kFile${i}},`);
  });
  body += `const PageFile kFiles[] = {\n${rows.join('\n')}\n};\n} // namespace\n\n`;
  body += 'PageFileTable embedded_page_files() { return PageFileTable(kFiles); }\n\n} // namespace lumoth\n';
  writeIfChanged(out, body);
}

function text(file, symbol, out) {
  const buf = fs.readFileSync(file);
  const body =
    '#include <string_view>\n\nnamespace lumoth {\nnamespace {\n' +
    `const char kBytes[] = {\n${bytesLiteral(buf)}};\n} // namespace\n\n` +
    `extern const std::string_view ${symbol}(kBytes, sizeof kBytes);\n} // namespace lumoth\n`;
  writeIfChanged(out, body);
}

// Decodes a non-interlaced 8-bit RGBA PNG.
function decodeRgbaPng(buf) {
  const width = buf.readUInt32BE(16);
  const height = buf.readUInt32BE(20);
  if (buf[24] !== 8 || buf[25] !== 6 || buf[28] !== 0) throw new Error('icon must be 8-bit RGBA, not interlaced');
  const idat = [];
  for (let off = 8; off < buf.length; ) {
    const len = buf.readUInt32BE(off);
    const type = buf.toString('ascii', off + 4, off + 8);
    if (type === 'IDAT') idat.push(buf.subarray(off + 8, off + 8 + len));
    off += 12 + len;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 4;
  const out = Buffer.alloc(height * stride);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const a = x >= 4 ? out[y * stride + x - 4] : 0;
      const b = y > 0 ? out[(y - 1) * stride + x] : 0;
      const c = x >= 4 && y > 0 ? out[(y - 1) * stride + x - 4] : 0;
      let v = line[x];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      out[y * stride + x] = v & 0xff;
    }
  }
  return { width, height, pixels: out };
}

function icon(png, out) {
  const { width, height, pixels } = decodeRgbaPng(fs.readFileSync(png));
  if (width !== 512 || height !== 512) throw new Error('icon must be 512x512');
  const body =
    '#include <cstdint>\n#include <span>\n\nnamespace lumoth {\nnamespace {\n' +
    `const std::uint8_t kIcon[] = {\n${bytesLiteral(pixels)}};\n} // namespace\n\n` +
    'std::span<const std::uint8_t> embedded_icon_rgba() { return kIcon; }\n} // namespace lumoth\n';
  writeIfChanged(out, body);
}

const [mode, ...args] = process.argv.slice(2);
if (mode === 'page') page(args[0], args[1]);
else if (mode === 'text') text(args[0], args[1], args[2]);
else if (mode === 'icon') icon(args[0], args[1]);
else {
  console.error('usage: embed.mjs page|text|icon ...');
  process.exit(2);
}
