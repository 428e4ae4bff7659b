// @vitest-environment node
import { readFileSync } from 'node:fs';
import { PNG } from 'pngjs';
import { describe, expect, it } from 'vitest';
import { COOL_CAT_COLUMNS, COOL_CAT_ROWS } from '../characters/cool-cat';
import { petCell, PET_POSES } from '../characters/pet-sprites';
import { renderSheet, sheetCells, SHEET_NAMES } from '../../../tools/sprites/sheets.mjs';

const MARGIN = 3;

function load(name: string): PNG {
  return PNG.sync.read(readFileSync(new URL(`./${name}.png`, import.meta.url)));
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

describe.each(SHEET_NAMES)('sheet %s', (name) => {
  const png = load(name);
  const alpha = (x: number, y: number) => png.data[(y * png.width + x) * 4 + 3];

  it('is 1254 by 1254 RGBA', () => {
    expect([png.width, png.height]).toEqual([1254, 1254]);
    // colour type 6: truecolour with alpha, 8 bits per channel
    const header = readFileSync(new URL(`./${name}.png`, import.meta.url));
    expect(header[24]).toBe(8);
    expect(header[25]).toBe(6);
  });

  it('is drawn on the cells that the page cuts', () => {
    expect(sheetCells(name).map(({ x, y, width, height }) => ({ x, y, width, height }))).toEqual(pageCells(name));
  });

  it('has something in every cell and transparent margins along its edges', () => {
    for (const c of pageCells(name)) {
      let opaque = 0;
      let edge = 0;
      for (let y = c.y; y < c.y + c.height; y++)
        for (let x = c.x; x < c.x + c.width; x++) {
          const a = alpha(x, y);
          if (a > 0) opaque++;
          const inMargin = x < c.x + MARGIN || x >= c.x + c.width - MARGIN || y < c.y + MARGIN || y >= c.y + c.height - MARGIN;
          if (inMargin && a > 0) edge++;
        }
      expect({ cell: c, enough: opaque > c.width * c.height * 0.12 }).toEqual({ cell: c, enough: true });
      expect({ cell: c, edge }).toEqual({ cell: c, edge: 0 });
    }
  });

  it('has a transparent background', () => {
    expect([alpha(0, 0), alpha(1253, 0), alpha(0, 1253), alpha(1253, 1253)]).toEqual([0, 0, 0, 0]);
  });

  it('regenerating gives the same pixels', () => {
    const fresh = PNG.sync.read(renderSheet(name));
    expect(fresh.width).toBe(png.width);
    expect(Buffer.compare(fresh.data, png.data)).toBe(0);
  });
});

describe('distinct frames', () => {
  it('no two cool-cat frames are the same picture', () => {
    const png = load('cool-cat-atlas-v1');
    const sigs = pageCells('cool-cat-atlas-v1').map((c) => {
      let h = 0;
      for (let y = c.y; y < c.y + c.height; y++) for (let x = c.x; x < c.x + c.width; x++) h = (h * 31 + png.data[(y * png.width + x) * 4 + 3] * (x - c.x + 1)) >>> 0;
      return h;
    });
    expect(new Set(sigs).size).toBe(16);
  });
});
