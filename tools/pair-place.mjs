#!/usr/bin/env node
// Where `make pair` stands a copy's panel beside the other copy's, so that
// neither covers the other whenever the screen is wide enough for both (only x
// is decided: the panel takes the other's y), and where it then stands both
// copies' pets, so that they cover neither panel whenever the screen has room
// (the panels moving together to make it where they leave none).
//
//   node tools/pair-place.mjs <screen width> <left|right> <width> <other's x> <other's width>
//
// prints "<x> <other's x>": where this window goes and where the other's goes
// (it moves only when there is no room beside it where it stands).
//
//   node tools/pair-place.mjs pets <screen width> <screen height> <qa-a's panel: x y width height>
//     <qa-b's panel: x y width height> <qa-a's pet: width height> <qa-b's pet: width height>
//
// prints "<x> <y> <x> <y> <x> <y> <x> <y>": where qa-a's panel goes, then
// qa-b's, qa-a's pet and qa-b's (the panels move only to make room for the pets).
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


/** How much of the rectangle `b` the rectangle `a` covers, in pixels. */
const covered = (a, b) =>
  Math.max(0, Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x)) * Math.max(0, Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y));

const grown = (r, by) => ({ x: r.x - by, y: r.y - by, width: r.width + 2 * by, height: r.height + 2 * by });

/**
 * Where a window of length `size` may start along one axis of a screen of
 * length `screen`: at the screen's edges, and against each of `others` (pairs
 * of start and length) on either side, touching it or a gap away, or flush
 * with its ends. Pets that can stand clear of everything can be slid left and
 * up until each meets the screen, a panel or the other pet, so one such spot
 * is among these.
 */
function starts(size, screen, others, gap) {
  const all = [0, screen - size];
  for (const [start, length] of others) all.push(start - gap - size, start - size, start, start + length - size, start + length, start + length + gap);
  return [...new Set(all.map((v) => Math.max(0, Math.min(v, screen - size))))];
}

/** Whether the list of figures `a` comes before `b`, the first figure deciding. */
function lessThan(a, b) {
  const i = a.findIndex((v, k) => v !== b[k]);
  return i !== -1 && a[i] < b[i];
}

/**
 * Where both copies' pets go: where neither covers either panel whenever the
 * screen has room (beside, below or above the panels), else where together
 * they cover the least of the panels; always within the screen (a pet larger
 * than the screen keeps its top left corner on it) and clear of each other
 * (where the screen holds both). Among equally good spots each pet stands
 * nearest to the spot bottom-aligned beside the outer side of its own panel:
 * qa-a's (`a`) left of qa-a's panel, qa-b's (`b`) right of qa-b's. A gap is kept
 * from the panels and between the pets where there is room for it. Only the
 * screen, the panels and the pets' sizes decide, never where the pets stood,
 * so a copy started again gets its pet back where it was.
 */
export function placePets({ screen, panels, pets, gap = GAP }) {
  const panelList = [panels.a, panels.b];
  const wanted = {
    a: { x: panels.a.x - gap - pets.a.width, y: panels.a.y + panels.a.height - pets.a.height },
    b: { x: panels.b.x + panels.b.width + gap, y: panels.b.y + panels.b.height - pets.b.height },
  };
  const spots = (pet, others) => {
    const xs = starts(pet.width, screen.width, others.map((r) => [r.x, r.width]), gap);
    const ys = starts(pet.height, screen.height, others.map((r) => [r.y, r.height]), gap);
    return xs.flatMap((x) => ys.map((y) => ({ x, y, width: pet.width, height: pet.height })));
  };
  // Compared in order: how much the pets cover each other, how much of the
  // panels they cover, how much they come within the gap of a panel or each
  // other, how far they stand from where they are wanted.
  const cost = (one, two, wantOne, wantTwo) => [
    covered(one, two),
    panelList.reduce((sum, p) => sum + covered(one, p) + covered(two, p), 0),
    panelList.reduce((sum, p) => sum + covered(one, grown(p, gap)) + covered(two, grown(p, gap)), 0) + covered(one, grown(two, gap)),
    Math.hypot(one.x - wantOne.x, one.y - wantOne.y) + Math.hypot(two.x - wantTwo.x, two.y - wantTwo.y),
  ];
  let best;
  // Either pet may be the one resting against the screen or a panel, with the
  // other resting against it, so both orders are tried.
  for (const [first, second] of [
    ['a', 'b'],
    ['b', 'a'],
  ]) {
    for (const one of spots(pets[first], panelList)) {
      for (const two of spots(pets[second], [...panelList, one])) {
        const figures = cost(one, two, wanted[first], wanted[second]);
        if (!best || lessThan(figures, best.figures)) best = { figures, [first]: one, [second]: two };
      }
    }
  }
  return { a: { x: best.a.x, y: best.a.y }, b: { x: best.b.x, y: best.b.y } };
}

/** How much of the panels and of each other the pets cover, in pixels: 0 where they stand clear. */
const petsCover = (panels, pets) => covered(pets.a, pets.b) + [panels.a, panels.b].reduce((sum, p) => sum + covered(pets.a, p) + covered(pets.b, p), 0);

/**
 * The moves along one axis that leave just `room` (one of `rooms`) before or
 * after the panels, which span `length` from `start` together, on a screen of
 * length `screen`, keeping them on the screen; and no move.
 */
function moves(start, length, screen, rooms) {
  const to = rooms.flatMap((room) => [room, screen - length - room]).filter((at) => at >= 0 && at + length <= screen);
  return [...new Set([0, ...to.map((at) => at - start)])];
}

/**
 * Where both panels and both pets go. Where the pets can stand clear of the
 * panels as these stand, the panels stay. Where they cannot, but the screen
 * holds both panels with the pets clear of them, the panels move together
 * (qa-a's still left of qa-b's, as far apart as before) as little as lets the
 * pets stand clear, so that the windows the user sees jump the least; among
 * equal moves, left and up, keeping the pets to the bottom right, where the
 * program puts its own. Else the panels stay and the pets cover the least of
 * them. The pets go where placePets puts them for the panels so placed.
 *
 * The moves tried are those leaving just the room for one pet, or both side by
 * side, with the gap, beside, above or below the panels (the least move that
 * makes room leaves just such room), and those taking the panels to the
 * screen's edges. Panels where the rule leaves them stay there, so a copy
 * started again beside the other gets the same places back.
 */
export function placePanelsAndPets({ screen, panels, pets, gap = GAP }) {
  const placedWith = (dx, dy) => {
    const shift = (r) => ({ ...r, x: r.x + dx, y: r.y + dy });
    const moved = { a: shift(panels.a), b: shift(panels.b) };
    const at = placePets({ screen, panels: moved, pets, gap });
    const cover = petsCover(moved, { a: { ...pets.a, ...at.a }, b: { ...pets.b, ...at.b } });
    return { cover, panels: { a: { x: moved.a.x, y: moved.a.y }, b: { x: moved.b.x, y: moved.b.y } }, pets: at };
  };
  const asTheyStand = placedWith(0, 0);
  if (asTheyStand.cover > 0) {
    const left = Math.min(panels.a.x, panels.b.x);
    const top = Math.min(panels.a.y, panels.b.y);
    const width = Math.max(panels.a.x + panels.a.width, panels.b.x + panels.b.width) - left;
    const height = Math.max(panels.a.y + panels.a.height, panels.b.y + panels.b.height) - top;
    const rooms = (size) => [0, size(pets.a) + gap, size(pets.b) + gap, size(pets.a) + size(pets.b) + 2 * gap];
    const dxs = moves(left, width, screen.width, rooms((p) => p.width));
    const dys = moves(top, height, screen.height, rooms((p) => p.height));
    const tries = dxs
      .flatMap((dx) => dys.map((dy) => ({ dx, dy })))
      .filter(({ dx, dy }) => dx !== 0 || dy !== 0)
      .sort((m, n) => Math.hypot(m.dx, m.dy) - Math.hypot(n.dx, n.dy) || m.dx - n.dx || m.dy - n.dy);
    for (const { dx, dy } of tries) {
      const placed = placedWith(dx, dy);
      if (placed.cover === 0) return { panels: placed.panels, pets: placed.pets };
    }
  }
  return { panels: asTheyStand.panels, pets: asTheyStand.pets };
}

const usage = `usage: pair-place.mjs <screen width> <left|right> <width> <other x> <other width>
       pair-place.mjs pets <screen width> <screen height> <qa-a panel x y width height> <qa-b panel x y width height> <qa-a pet width height> <qa-b pet width height>
(whole pixels, sizes above 0)
`;

/** The arguments as whole numbers, or null when one is not; `sizes` are the places that must be above 0. */
function wholeNumbers(texts, sizes) {
  const numbers = texts.map((text) => (/^-?\d+$/.test(text ?? '') ? Number(text) : NaN));
  return numbers.some(Number.isNaN) || sizes.some((i) => numbers[i] <= 0) ? null : numbers;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const args = process.argv.slice(2);
  if (args[0] === 'pets') {
    const n = args.length === 15 ? wholeNumbers(args.slice(1), [0, 1, 4, 5, 8, 9, 10, 11, 12, 13]) : null;
    if (!n) {
      process.stderr.write(usage);
      process.exit(2);
    }
    const rect = (i) => ({ x: n[i], y: n[i + 1], width: n[i + 2], height: n[i + 3] });
    const { panels, pets } = placePanelsAndPets({
      screen: { width: n[0], height: n[1] },
      panels: { a: rect(2), b: rect(6) },
      pets: { a: { width: n[10], height: n[11] }, b: { width: n[12], height: n[13] } },
    });
    process.stdout.write(`${[panels.a, panels.b, pets.a, pets.b].map(({ x, y }) => `${x} ${y}`).join(' ')}\n`);
  } else {
    const [screen, side, width, otherX, otherWidth] = args;
    const numbers = ['left', 'right'].includes(side) && args.length === 5 ? wholeNumbers([screen, width, otherX, otherWidth], [0, 1, 3]) : null;
    if (!numbers) {
      process.stderr.write(usage);
      process.exit(2);
    }
    const { x, otherX: movedX } = placeBeside({ screen: numbers[0], side, width: numbers[1], other: { x: numbers[2], width: numbers[3] } });
    process.stdout.write(`${x} ${movedX}\n`);
  }
}
