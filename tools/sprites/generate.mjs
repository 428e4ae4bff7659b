#!/usr/bin/env node
// Draws the three sprite sheets and writes their pieces, the images the pages load, into
// web/src/assets. With --contact DIR it also writes, for review, each whole sheet on a
// checkerboard with its cell grid.
import { mkdirSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { SHEET_NAMES, SHEET_SIZE, renderPieces, renderSvg, sheetCells, sheetPieces, sheetSvg } from './sheets.mjs';

const assets = fileURLToPath(new URL('../../web/src/assets/', import.meta.url));
const args = process.argv.slice(2);
const contactAt = args.indexOf('--contact');
const contactDir = contactAt >= 0 ? args[contactAt + 1] : null;
const only = args.filter((a, i) => !a.startsWith('--') && i !== contactAt + 1);

for (const name of SHEET_NAMES) {
  if (only.length && !only.includes(name)) continue;
  // A piece this sheet no longer has must not linger in the bundle.
  const pieces = sheetPieces(name);
  const mine = new Set(pieces.map((p) => `${p.file}.png`));
  const prefix = pieces[0].file.replace(/-[^-]+$/, '-');
  for (const f of readdirSync(assets)) if (f.startsWith(prefix) && f.endsWith('.png') && !mine.has(f)) rmSync(join(assets, f));
  let bytes = 0;
  for (const piece of renderPieces(name)) {
    writeFileSync(join(assets, `${piece.file}.png`), piece.png);
    bytes += piece.png.length;
  }
  console.log(`${name}: ${mine.size} pieces, ${bytes} bytes`);
  if (contactDir) {
    mkdirSync(contactDir, { recursive: true });
    const grid = sheetCells(name)
      .map((c) => `<rect x="${c.x + 0.5}" y="${c.y + 0.5}" width="${c.width - 1}" height="${c.height - 1}" fill="none" stroke="#d55" stroke-width="1"/>`)
      .join('');
    const svg = sheetSvg(name)
      .replace('>\n', `>\n<defs><pattern id="chk" width="24" height="24" patternUnits="userSpaceOnUse"><rect width="24" height="24" fill="#f4f1ec"/><rect width="12" height="12" fill="#e6e1d9"/><rect x="12" y="12" width="12" height="12" fill="#e6e1d9"/></pattern></defs><rect width="${SHEET_SIZE}" height="${SHEET_SIZE}" fill="url(#chk)"/>\n`)
      .replace('</svg>', `${grid}</svg>`);
    writeFileSync(join(contactDir, `${name}-contact.png`), renderSvg(svg, 1254).asPng());
  }
}
