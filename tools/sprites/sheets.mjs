// The three sprite sheets as SVG documents, and their rendering to PNG.
import { createRequire } from 'node:module';
import { BOX as CAT_BOX, coolCatFrame } from './cool-cat.mjs';
import { PET_POSES, petFrame } from './house-pets.mjs';
import { g, round } from './svg.mjs';

const require = createRequire(new URL('../../web/package.json', import.meta.url));
const { Resvg } = require('@resvg/resvg-js');
const { PNG } = require('pngjs');

export const SHEET_SIZE = 1254;

const COOL_CAT = { cols: [0, 320, 627, 941, 1254], rows: [0, 323, 628, 937, 1254] };
const EVEN = [0, 209, 418, 627, 836, 1045, 1254];
export const PET_EDGES = {
  cat: { rows: [0, 209, 418, 627, 836, 1017, 1254], cols: EVEN, happyCols: [0, 209, 427, 627, 836, 1045, 1254] },
  dog: { rows: [0, 209, 418, 627, 836, 1016, 1254], cols: EVEN, happyCols: EVEN },
};

/** Every cell of a sheet: its rectangle and the drawing that goes into it. */
export function sheetCells(name) {
  const cells = [];
  if (name === 'cool-cat-atlas-v1') {
    for (let n = 0; n < 16; n++) {
      const row = Math.floor(n / 4);
      const col = n % 4;
      const x = COOL_CAT.cols[col];
      const y = COOL_CAT.rows[row];
      const width = COOL_CAT.cols[col + 1] - x;
      const height = COOL_CAT.rows[row + 1] - y;
      // The 300 box stands centred on the cell's bottom, 4 pixels above its edge.
      const art = g({ transform: `translate(${round((width - CAT_BOX) / 2)} ${height - CAT_BOX - 4})` }, coolCatFrame(n));
      cells.push({ x, y, width, height, art, label: `frame ${n}` });
    }
    return cells;
  }
  const kind = name === 'house-cat-atlas-v1' ? 'cat' : 'dog';
  const edges = PET_EDGES[kind];
  PET_POSES.forEach((pose, row) => {
    const cols = pose === 'happy' ? edges.happyCols : edges.cols;
    for (let f = 0; f < 6; f++) {
      const x = cols[f];
      const y = edges.rows[row];
      const width = cols[f + 1] - x;
      const height = edges.rows[row + 1] - y;
      cells.push({ x, y, width, height, art: petFrame(kind, pose, f, width, height), label: `${pose} ${f}` });
    }
  });
  return cells;
}

export const SHEET_NAMES = ['cool-cat-atlas-v1', 'house-cat-atlas-v1', 'house-dog-atlas-v1'];

export function sheetSvg(name) {
  const body = sheetCells(name)
    .map((c) => g({ transform: `translate(${c.x} ${c.y})` }, c.art))
    .join('\n');
  return `<svg xmlns="http://www.w3.org/2000/svg" width="${SHEET_SIZE}" height="${SHEET_SIZE}" viewBox="0 0 ${SHEET_SIZE} ${SHEET_SIZE}">\n${body}\n</svg>\n`;
}

export function renderSvg(svg, width) {
  const opts = { background: 'rgba(0,0,0,0)', font: { loadSystemFonts: false } };
  if (width) opts.fitTo = { mode: 'width', value: width };
  return new Resvg(svg, opts).render();
}

/** The sheet as a PNG file's bytes. */
export function renderSheet(name) {
  return renderSvg(sheetSvg(name)).asPng();
}

/**
 * The images the pages load, each a rectangle of its sheet: one per cool-cat frame, which
 * shows alone, and one strip per pet pose, whose six frames play in turn. A page decodes
 * only the pieces it draws instead of a whole 6 MB sheet for one figure.
 */
export function sheetPieces(name) {
  const cells = sheetCells(name);
  if (name === 'cool-cat-atlas-v1') {
    return cells.map((c, n) => ({ file: `cool-cat-v1-${n}`, x: c.x, y: c.y, width: c.width, height: c.height }));
  }
  const kind = name === 'house-cat-atlas-v1' ? 'cat' : 'dog';
  const rows = PET_EDGES[kind].rows;
  return PET_POSES.map((pose, row) => ({ file: `house-${kind}-v1-${pose}`, x: 0, y: rows[row], width: SHEET_SIZE, height: rows[row + 1] - rows[row] }));
}

/** Each piece of the sheet as a PNG file's bytes, cut from one rendering of the whole sheet. */
export function renderPieces(name) {
  const sheet = PNG.sync.read(renderSheet(name));
  return sheetPieces(name).map((piece) => {
    const png = new PNG({ width: piece.width, height: piece.height });
    PNG.bitblt(sheet, png, piece.x, piece.y, piece.width, piece.height, 0, 0);
    return { ...piece, png: PNG.sync.write(png, { colorType: 6, deflateLevel: 9, deflateStrategy: 0 }) };
  });
}
