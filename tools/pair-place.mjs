#!/usr/bin/env node
// Where `make pair` stands a copy's window beside the same window of the other
// copy, so that neither covers the other whenever the screen is wide enough
// for both. Only x is decided: the window takes the other's y.
//
//   node tools/pair-place.mjs <screen width> <left|right> <width> <other's x> <other's width>
//
// prints "<x> <other's x>": where this window goes and where the other's goes
// (it moves only when there is no room beside it where it stands).
import { fileURLToPath } from 'node:url';

export const GAP = 20;

/**
 * This window goes to the side `side` of the other's, or to the other side
 * when that would leave the screen. When neither side has room, the two move
 * as a pair centred on the screen, keeping that order; on a screen too narrow
 * for both with the gap, the gap shrinks, and then both keep to the screen as
 * far as they can.
 */
export function placeBeside({ screen, side, width, other, gap = GAP }) {
  const right = other.x + other.width + gap;
  const left = other.x - gap - width;
  const fitsRight = right + width <= screen;
  const fitsLeft = left >= 0;
  if (side === 'right' ? fitsRight : fitsLeft) return { x: side === 'right' ? right : left, otherX: other.x };
  if (side === 'right' ? fitsLeft : fitsRight) return { x: side === 'right' ? left : right, otherX: other.x };
  const space = Math.max(0, Math.min(gap, screen - other.width - width));
  const start = Math.max(0, Math.floor((screen - other.width - space - width) / 2));
  const [first, second] = side === 'right' ? [other.width, width] : [width, other.width];
  const next = Math.min(start + first + space, Math.max(0, screen - second));
  return side === 'right' ? { x: next, otherX: start } : { x: start, otherX: next };
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [screen, side, width, otherX, otherWidth, ...rest] = process.argv.slice(2);
  const numbers = [screen, width, otherX, otherWidth].map((text) => (/^-?\d+$/.test(text ?? '') ? Number(text) : NaN));
  if (rest.length > 0 || !['left', 'right'].includes(side) || numbers.some(Number.isNaN) || numbers[0] <= 0 || numbers[1] <= 0 || numbers[3] <= 0) {
    process.stderr.write('usage: pair-place.mjs <screen width> <left|right> <width> <other x> <other width> (whole pixels, sizes above 0)\n');
    process.exit(2);
  }
  const { x, otherX: movedX } = placeBeside({ screen: numbers[0], side, width: numbers[1], other: { x: numbers[2], width: numbers[3] } });
  process.stdout.write(`${x} ${movedX}\n`);
}
