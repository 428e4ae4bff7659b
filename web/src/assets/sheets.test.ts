// @vitest-environment node
import { readdirSync, readFileSync } from 'node:fs';
import { PNG } from 'pngjs';
import { describe, expect, it } from 'vitest';
import { COOL_CAT_COLUMNS, COOL_CAT_ROWS, coolCatCell } from '../characters/cool-cat';
import { petCell, PET_POSES } from '../characters/pet-sprites';
import { renderPieces, renderSheet, sheetCells, sheetPieces, SHEET_NAMES } from '../../../tools/sprites/sheets.mjs';
import { COOL_CAT_FRAME_COUNT, coolCatFrameUrls, petStripUrls } from './sheets';

const MARGIN = 3;
const SIZE = 1254;

function load(file: string): PNG {
  return PNG.sync.read(readFileSync(new URL(`./${file}.png`, import.meta.url)));
}

/** The page's own idea of the cells, so the art and the renderer cannot drift apart. */
function pageCells(name: string) {
  if (name === 'cool-cat-atlas-v1') {
    const cells = [];
    for (let n = 0; n < 16; n++) {
      const r = Math.floor(n / 4);
      const c = n % 4;
      cells.push({ x: COOL_CAT_COLUMNS[c], y: COOL_CAT_ROWS[r], width: COOL_CAT_COLUMNS[c + 1] - COOL_CAT_COLUMNS[c], height: COOL_CAT_ROWS[r + 1] - COOL_CAT_ROWS[r] });
    }
    return cells;
  }
  const kind = name === 'house-cat-atlas-v1' ? 'cat' : 'dog';
  return PET_POSES.flatMap(({ pose }) => [0, 1, 2, 3, 4, 5].map((f) => petCell(kind, pose, f)));
}

/**
 * Where the page draws each cell from: the piece file it loads and the cell's rectangle
 * inside that piece, as Character and AnimalSprite cut it.
 */
function pageViews(name: string) {
  if (name === 'cool-cat-atlas-v1') {
    return Array.from({ length: COOL_CAT_FRAME_COUNT }, (_, n) => {
      const c = coolCatCell(n);
      return { url: coolCatFrameUrls[n], sheet: c, inPiece: { x: 0, y: 0, width: c.width, height: c.height } };
    });
  }
  const kind = name === 'house-cat-atlas-v1' ? 'cat' : 'dog';
  return PET_POSES.flatMap(({ pose }) =>
    [0, 1, 2, 3, 4, 5].map((f) => {
      const c = petCell(kind, pose, f);
      return { url: petStripUrls[kind][pose], sheet: c, inPiece: { x: c.x, y: 0, width: c.width, height: c.height } };
    }),
  );
}

const fileOf = (url: string) => /([^/]+)\.png$/.exec(url)![1];

describe.each(SHEET_NAMES)('sheet %s', (name) => {
  const pieces = sheetPieces(name).map((p) => ({ ...p, png: load(p.file) }));

  it('is drawn on the cells that the page cuts', () => {
    expect(sheetCells(name).map(({ x, y, width, height }) => ({ x, y, width, height }))).toEqual(pageCells(name));
  });

  it('has every piece as an 8-bit RGBA file of its size', () => {
    for (const p of pieces) {
      expect({ file: p.file, size: [p.png.width, p.png.height] }).toEqual({ file: p.file, size: [p.width, p.height] });
      // colour type 6: truecolour with alpha, 8 bits per channel
      const header = readFileSync(new URL(`./${p.file}.png`, import.meta.url));
      expect({ file: p.file, depth: header[24], type: header[25] }).toEqual({ file: p.file, depth: 8, type: 6 });
    }
  });

  it('cuts pieces that cover the whole sheet without overlapping', () => {
    let area = 0;
    for (const p of pieces) {
      expect(p.x >= 0 && p.y >= 0 && p.x + p.width <= SIZE && p.y + p.height <= SIZE).toBe(true);
      area += p.width * p.height;
    }
    expect(area).toBe(SIZE * SIZE);
  });

  // What the page draws for a cell must be that cell of the sheet, pixel for pixel.
  it('shows each cell from a piece that holds exactly that cell of the sheet', () => {
    const sheet = PNG.sync.read(renderSheet(name));
    for (const view of pageViews(name)) {
      const piece = pieces.find((p) => p.file === fileOf(view.url));
      expect({ url: view.url, found: piece !== undefined }).toEqual({ url: view.url, found: true });
      const { png } = piece!;
      const { inPiece, sheet: c } = view;
      expect({ cell: c, inside: inPiece.x >= 0 && inPiece.y >= 0 && inPiece.x + inPiece.width <= png.width && inPiece.y + inPiece.height <= png.height }).toEqual({
        cell: c,
        inside: true,
      });
      let differ = 0;
      for (let y = 0; y < c.height; y++)
        for (let x = 0; x < c.width; x++) {
          const a = ((inPiece.y + y) * png.width + inPiece.x + x) * 4;
          const b = ((c.y + y) * sheet.width + c.x + x) * 4;
          if (png.data.readUInt32BE(a) !== sheet.data.readUInt32BE(b)) differ++;
        }
      expect({ cell: c, differ }).toEqual({ cell: c, differ: 0 });
    }
  });

  it('has something in every cell and transparent margins along its edges', () => {
    for (const { url, inPiece: c } of pageViews(name)) {
      const png = pieces.find((p) => p.file === fileOf(url))!.png;
      const alpha = (x: number, y: number) => png.data[(y * png.width + x) * 4 + 3];
      let opaque = 0;
      let edge = 0;
      for (let y = c.y; y < c.y + c.height; y++)
        for (let x = c.x; x < c.x + c.width; x++) {
          const a = alpha(x, y);
          if (a > 0) opaque++;
          const inMargin = x < c.x + MARGIN || x >= c.x + c.width - MARGIN || y < c.y + MARGIN || y >= c.y + c.height - MARGIN;
          if (inMargin && a > 0) edge++;
        }
      expect({ url, cell: c, enough: opaque > c.width * c.height * 0.12 }).toEqual({ url, cell: c, enough: true });
      expect({ url, cell: c, edge }).toEqual({ url, cell: c, edge: 0 });
    }
  });

  it('regenerating gives the same pixels', () => {
    for (const fresh of renderPieces(name)) {
      const png = pieces.find((p) => p.file === fresh.file)!.png;
      expect({ file: fresh.file, same: Buffer.compare(PNG.sync.read(fresh.png).data, png.data) === 0 }).toEqual({ file: fresh.file, same: true });
    }
  });
});

describe('the pieces in the assets folder', () => {
  it('are exactly the pieces of the three sheets, so no stale image ships', () => {
    const files = readdirSync(new URL('./', import.meta.url)).filter((f) => f.endsWith('.png'));
    const pieces = SHEET_NAMES.flatMap((name) => sheetPieces(name).map((p) => `${p.file}.png`));
    expect(files.sort()).toEqual(pieces.sort());
  });

  it('are what the page loads: every cool-cat frame and every pose strip, each once', () => {
    const urls = [...coolCatFrameUrls, ...Object.values(petStripUrls.cat), ...Object.values(petStripUrls.dog)];
    expect(new Set(urls).size).toBe(urls.length);
    expect(urls.map((u) => `${fileOf(u)}.png`).sort()).toEqual(SHEET_NAMES.flatMap((name) => sheetPieces(name).map((p) => `${p.file}.png`)).sort());
  });
});

describe('distinct frames', () => {
  it('no two cool-cat frames are the same picture', () => {
    const sigs = Array.from({ length: 16 }, (_, n) => {
      const png = load(`cool-cat-v1-${n}`);
      let h = 0;
      for (let y = 0; y < png.height; y++) for (let x = 0; x < png.width; x++) h = (h * 31 + png.data[(y * png.width + x) * 4 + 3] * (x + 1)) >>> 0;
      return h;
    });
    expect(new Set(sigs).size).toBe(16);
  });
});
