#!/usr/bin/env node
// Draws the three sprite sheets into web/src/assets. With --contact DIR it also writes,
// for review, each sheet on a checkerboard with its cell grid.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { SHEET_NAMES, SHEET_SIZE, renderSheet, renderSvg, sheetCells, sheetSvg } from './sheets.mjs';

const assets = fileURLToPath(new URL('../../web/src/assets/', import.meta.url));
const args = process.argv.slice(2);
const contactAt = args.indexOf('--contact');
const contactDir = contactAt >= 0 ? args[contactAt + 1] : null;
const only = args.filter((a, i) => !a.startsWith('--') && i !== contactAt + 1);

for (const name of SHEET_NAMES) {
  if (only.length && !only.includes(name)) continue;
  const png = renderSheet(name);
  writeFileSync(join(assets, `${name}.png`), png);
  console.log(`${name}.png ${png.length} bytes`);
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
