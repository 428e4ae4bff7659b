// The shared pets: a cream kitten and a caramel puppy, sitting facing front, six poses of
// six frames. Each frame is drawn with its origin at the bottom centre of its cell, the
// paws on the ground near y -6 and the neck (where the collar and the scarf go) at y -59,
// centred, in every pose but sleep.
import { circle, ellipse, g, heartPath, line, path, shape, translate, tube, zMark } from './svg.mjs';

export const PET_POSES = ['idle', 'feed', 'play', 'clean', 'sleep', 'happy'];

const palettes = {
  cat: {
    fur: '#fbe7c6',
    light: '#fff7e8',
    mark: '#efc184',
    ear: '#f3b3ad',
    out: '#a27a58',
    eye: '#4a3a34',
    nose: '#ea9a92',
    toy: '#e79aa5',
    toyLine: '#c8717f',
  },
  dog: {
    fur: '#dba26a',
    light: '#f8e6c9',
    mark: '#b7733f',
    ear: '#a8683a',
    out: '#7f5232',
    eye: '#3c2b25',
    nose: '#4a332b',
    toy: '#7fb0c9',
    toyLine: '#5d8ea7',
  },
};

const BLUSH = '#f3a3a0';
const BOWL = '#8fb3a6';
const BOWL_DARK = '#6d9283';
const BUBBLE = '#cfe8f3';
const HEART = '#e8858a';
const Z = '#9d98c6';

const TAU = Math.PI * 2;
const wave = (f, phase = 0) => Math.sin((TAU * f) / 6 + phase);
const fmt = (n) => Math.round(n * 100) / 100;

// ---------- parts (origin: bottom centre of the cell) ----------

function shadow(rx = 54) {
  return ellipse(0, -10, rx, 4.5, { fill: '#987d6a', opacity: 0.14 });
}

function tail(kind, p, angle) {
  const d = kind === 'cat' ? 'M26 -18C58 -14 70 -42 58 -68C54 -76 60 -84 66 -80' : 'M28 -22C46 -24 56 -38 54 -56';
  return g({ transform: `rotate(${fmt(angle)} 28 -16)` }, tube(d, p.fur, p.out, kind === 'cat' ? 11 : 13, 7), kind === 'cat' ? tube('M60 -76C62 -80 64 -81 66 -80', p.mark, p.mark, 6, 0) : '');
}

function body(kind, p, squash = 0) {
  const sy = 1 + squash;
  return g(
    { transform: `translate(0 -10) scale(${fmt(1 - squash / 2)} ${fmt(sy)}) translate(0 10)` },
    shape('M-36 -12C-44 -44 -28 -72 0 -72C28 -72 44 -44 36 -12C24 -6 -24 -6 -36 -12Z', p.fur, p.out, 4.5),
    ellipse(0, -34, 19, 20, { fill: p.light }),
  );
}

function paw(p, x, y, raise = 0) {
  return g(
    { transform: `translate(${fmt(x)} ${fmt(y - raise)})` },
    ellipse(0, 0, 12, 7.5, { fill: p.fur, stroke: p.out, 'stroke-width': 4 }),
    line('M-3 2V-3M3 2V-3', p.out, 2),
  );
}

/** Paws raised up by the face: a short foreleg from the shoulder. */
function raisedPaw(p, side, x, y) {
  return [tube(`M${side * 22} -52Q${fmt(side * 30)} ${fmt((y - 48) / 2)} ${fmt(x)} ${fmt(y)}`, p.fur, p.out, 14, 8), circle(x, y, 9, { fill: p.fur, stroke: p.out, 'stroke-width': 4 }), circle(x, y + 1, 3.2, { fill: p.ear })].join('');
}

function eyes(p, kind, look) {
  const y = kind === 'cat' ? -100 : -104;
  const x = kind === 'cat' ? 19 : 17;
  const one = (cx, s) => {
    switch (look) {
      case 'closed':
        return line(`M${cx - 7} ${y}Q${cx} ${y + 6} ${cx + 7} ${y}`, p.eye, 3.4);
      case 'happy':
        return line(`M${cx - 7} ${y + 3}Q${cx} ${y - 6} ${cx + 7} ${y + 3}`, p.eye, 3.6);
      case 'squint':
        return line(s < 0 ? `M${cx - 6} ${y - 4}L${cx + 5} ${y}L${cx - 6} ${y + 4}` : `M${cx + 6} ${y - 4}L${cx - 5} ${y}L${cx + 6} ${y + 4}`, p.eye, 3.4);
      case 'wide':
        return [circle(cx, y, 8.5, { fill: p.eye }), circle(cx - 2.6, y - 3, 3.2, { fill: '#fff' }), circle(cx + 3, y + 3, 1.5, { fill: '#fff' })].join('');
      default:
        return [ellipse(cx, y, 7, 8, { fill: p.eye }), circle(cx - 2.2, y - 2.8, 2.6, { fill: '#fff' })].join('');
    }
  };
  return one(-x, -1) + one(x, 1);
}

function mouth(p, kind, open) {
  const y = kind === 'cat' ? -84 : -80;
  const nose =
    kind === 'cat'
      ? path(`M-4 ${y - 5}H4L0 ${y}Z`, { fill: p.nose, stroke: p.nose, 'stroke-width': 2, 'stroke-linejoin': 'round' })
      : ellipse(0, y - 10, 7, 5, { fill: p.nose });
  const base = kind === 'cat' ? y : y - 4;
  if (open === 'eat') return nose + shape(`M-7 ${base + 2}Q0 ${base + 12} 7 ${base + 2}Z`, '#c0606c', p.eye, 2.6);
  if (open === 'smile') return nose + shape(`M-9 ${base + 1}Q0 ${base + 16} 9 ${base + 1}Z`, '#c0606c', p.eye, 2.6) + ellipse(0, base + 8, 4, 3, { fill: '#ef9aa2' });
  if (open === 'tongue')
    return nose + line(`M-8 ${base + 2}Q-4 ${base + 6} 0 ${base + 2}Q4 ${base + 6} 8 ${base + 2}`, p.eye, 2.6) + shape(`M-4 ${base + 4}Q0 ${base + 15} 4 ${base + 4}Z`, '#ef8f9a', p.eye, 2);
  return nose + line(`M-8 ${base + 2}Q-4 ${base + 6} 0 ${base + 2}Q4 ${base + 6} 8 ${base + 2}`, p.eye, 2.6);
}

function head(kind, p, { look = 'open', open = 'none', dy = 0, tilt = 0, ear = 0 }) {
  const ears =
    kind === 'cat'
      ? [
          g({ transform: `rotate(${fmt(-ear)} -30 -132)` }, shape('M-46 -116L-42 -160L-12 -138Z', p.fur, p.out, 4.5), path('M-40 -124L-38 -149L-20 -136Z', { fill: p.ear })),
          g({ transform: `rotate(${fmt(ear)} 30 -132)` }, shape('M46 -116L42 -160L12 -138Z', p.fur, p.out, 4.5), path('M40 -124L38 -149L20 -136Z', { fill: p.ear })),
        ].join('')
      : '';
  const floppy =
    kind === 'dog'
      ? [
          g({ transform: `rotate(${fmt(ear)} -34 -132)` }, shape('M-30 -136C-48 -142 -62 -124 -60 -100C-58 -88 -44 -88 -40 -100C-38 -112 -34 -124 -30 -136Z', p.ear, p.out, 4.5)),
          g({ transform: `rotate(${fmt(-ear)} 34 -132)` }, shape('M30 -136C48 -142 62 -124 60 -100C58 -88 44 -88 40 -100C38 -112 34 -124 30 -136Z', p.ear, p.out, 4.5)),
        ].join('')
      : '';
  const face =
    kind === 'cat'
      ? [
          ellipse(0, -100, 50, 41, { fill: p.fur, stroke: p.out, 'stroke-width': 4.5 }),
          line('M-8 -139L-6 -127M0 -141V-127M8 -139L6 -127', p.mark, 4),
          ellipse(0, -80, 20, 13, { fill: p.light }),
          line('M-30 -86L-48 -89M-30 -80L-47 -78M30 -86L48 -89M30 -80L47 -78', p.out, 1.8, { opacity: 0.7 }),
        ].join('')
      : [
          ellipse(0, -102, 47, 41, { fill: p.fur, stroke: p.out, 'stroke-width': 4.5 }),
          path('M-8 -142C-2 -130 2 -130 8 -142', { fill: p.light, opacity: 0.9 }),
          ellipse(0, -82, 23, 16, { fill: p.light }),
          ellipse(-19, -110, 8, 6, { fill: p.mark, opacity: 0.45 }),
        ].join('');
  return g(
    { transform: `translate(0 ${fmt(dy)}) rotate(${fmt(tilt)} 0 -62)` },
    kind === 'cat' ? ears : '',
    face,
    kind === 'dog' ? floppy : '',
    g({ fill: BLUSH, opacity: 0.55 }, ellipse(-31, -88, 8, 4.5), ellipse(31, -88, 8, 4.5)),
    eyes(p, kind, look),
    mouth(p, kind, open),
  );
}

function sittingPet(kind, p, o = {}) {
  const { tailAngle = 0, squash = 0, headOpts = {}, pawRaise = [0, 0], before = '', between = '', after = '', paws = true } = o;
  return [
    shadow(),
    before,
    tail(kind, p, tailAngle),
    body(kind, p, squash),
    paws ? paw(p, -14, -14, pawRaise[0]) + paw(p, 14, -14, pawRaise[1]) : '',
    between,
    head(kind, p, headOpts),
    after,
  ].join('');
}

// ---------- props ----------

function bowl(p, fill) {
  return [
    shape('M-38 -26Q0 -40 38 -26Z', fill, p.out, 3),
    shape('M-40 -26H40C38 -8 26 -2 0 -2C-26 -2 -38 -8 -40 -26Z', BOWL, BOWL_DARK, 4),
    line('M-32 -18Q0 -12 32 -18', '#b5d0c6', 3),
  ].join('');
}

function kibble(p, f) {
  const bits = [
    [-14, -30],
    [-4, -33],
    [8, -31],
    [18, -29],
    [-24, -28],
  ];
  return bits.map(([x, y], i) => circle(x, y + (i === f % 5 ? -1 : 0), 3.6, { fill: p === 'cat' ? '#e9b679' : '#c98b52' })).join('');
}

function toy(kind, p, x, y, spin) {
  if (kind === 'cat') {
    return g(
      { transform: `translate(${fmt(x)} ${fmt(y)}) rotate(${fmt(spin)})` },
      circle(0, 0, 14, { fill: p.toy, stroke: p.toyLine, 'stroke-width': 3.5 }),
      line('M-10 -6Q0 2 10 -8M-12 4Q0 10 12 2M-4 -12Q2 0 -2 12', p.toyLine, 2.2),
      line('M12 6Q19 9 18 16', p.toyLine, 2.5),
    );
  }
  return g(
    { transform: `translate(${fmt(x)} ${fmt(y)}) rotate(${fmt(spin)})` },
    circle(0, 0, 14, { fill: p.toy, stroke: p.toyLine, 'stroke-width': 3.5 }),
    line('M-13 -3Q0 5 13 -3', '#fff6e8', 4),
  );
}

function bubble(x, y, r) {
  return circle(x, y, r, { fill: BUBBLE, 'fill-opacity': 0.55, stroke: '#8fc3da', 'stroke-width': 2.2 }) + circle(x - r * 0.35, y - r * 0.35, r * 0.25, { fill: '#fff' });
}

// ---------- poses ----------

function idle(kind, p, f) {
  const s = wave(f);
  return sittingPet(kind, p, {
    tailAngle: 10 * s,
    squash: 0.012 * s,
    headOpts: { look: f === 3 ? 'closed' : 'open', dy: fmt(-1.2 * s), ear: f === 4 ? 9 : 0 },
  });
}

function feed(kind, p, f) {
  const dip = [0, 2.5, 4, 4, 2.5, 0][f];
  const chew = f === 1 || f === 4 ? 'eat' : f === 2 ? 'tongue' : 'none';
  const crumb = f === 2 || f === 5 ? circle(-22 + f * 4, -56 - f, 3, { fill: kind === 'cat' ? '#e9b679' : '#c98b52' }) : '';
  return sittingPet(kind, p, {
    tailAngle: 6 * wave(f),
    paws: false,
    headOpts: { look: f === 0 ? 'open' : 'closed', open: chew, dy: dip, tilt: 0 },
    after: translate(0, -6, bowl(p, kind === 'cat' ? '#f3cf96' : '#d8a06a') + kibble(kind, f)) + crumb,
  });
}

function play(kind, p, f) {
  const hop = Math.abs(wave(f / 2));
  const bx = -64;
  const by = -26 - 34 * Math.abs(Math.sin((Math.PI * f) / 3));
  return sittingPet(kind, p, {
    tailAngle: 16 * wave(f),
    squash: -0.02 * hop,
    headOpts: { look: 'wide', open: f % 2 ? 'smile' : 'none', tilt: -5 * wave(f), ear: 6 * wave(f) },
    after: toy(kind, p, bx, by, f * 60) + raisedPaw(p, -1, fmt(-40 - 6 * Math.cos((TAU * f) / 6)), fmt(-48 - 10 * Math.max(0, wave(f)))),
  });
}

function clean(kind, p, f) {
  const lick = [0, 3, 6, 6, 3, 0][f];
  const bubbles = [0, 1, 2, 3]
    .map((i) => {
      const t = ((f + i * 1.5) % 6) / 6;
      const x = [-58, 60, -44, 52][i] + 4 * Math.sin(TAU * t);
      const y = -40 - 130 * t;
      return bubble(fmt(x), fmt(y), 6 + 4 * (1 - t) + (i % 2) * 2);
    })
    .join('');
  return sittingPet(kind, p, {
    tailAngle: 5 * wave(f),
    headOpts: { look: 'closed', open: f === 2 || f === 3 ? 'tongue' : 'none', tilt: -6, dy: 1 },
    after: raisedPaw(p, -1, -24 + lick * 0.5, -72 - lick) + bubbles + (kind === 'dog' ? g({ opacity: 0.9 }, bubble(-14, -140, 8), bubble(4, -146, 10), bubble(20, -138, 7)) : ''),
  });
}

function sleep(kind, p, f) {
  const s = wave(f);
  const breathe = 1 + 0.03 * s;
  const zs = [0, 1]
    .map((i) => {
      const t = ((f + i * 3) % 6) / 6;
      return g({ opacity: fmt(1 - t * 0.6) }, zMark(fmt(34 + 30 * t), fmt(-86 - 40 * t), fmt(9 + 5 * t), Z, 3.6));
    })
    .join('');
  const tailD = kind === 'cat' ? 'M52 -24C68 -12 34 -10 -6 -12' : 'M56 -28C70 -26 72 -16 62 -14';
  const ears =
    kind === 'cat'
      ? [shape('M-72 -56L-80 -88L-52 -72Z', p.fur, p.out, 4), shape('M-36 -62L-28 -92L-20 -64Z', p.fur, p.out, 4)].join('')
      : shape('M-70 -66C-86 -62 -92 -42 -84 -26C-78 -18 -68 -24 -68 -36Z', p.ear, p.out, 4);
  return translate(0, -8, [
    ellipse(0, -4, 70, 4.5, { fill: '#987d6a', opacity: 0.14 }),
    g(
      { transform: `translate(0 -6) scale(1 ${fmt(breathe)}) translate(0 6)` },
      shape('M-44 -8C-58 -30 -30 -62 16 -58C56 -56 72 -30 60 -10C40 -2 -24 -2 -44 -8Z', p.fur, p.out, 4.5),
      ellipse(14, -30, 24, 12, { fill: p.light, opacity: 0.6 }),
    ),
    tube(tailD, p.fur, p.out, kind === 'cat' ? 11 : 12, 7),
    kind === 'cat' ? ears : '',
    ellipse(-48, -46, 34, 28, { fill: p.fur, stroke: p.out, 'stroke-width': 4.5 }),
    kind === 'dog' ? ears + ellipse(-44, -34, 17, 11, { fill: p.light }) + ellipse(-44, -42, 5.5, 4, { fill: p.nose }) : ellipse(-46, -36, 14, 9, { fill: p.light }),
    kind === 'cat' ? line('M-54 -72L-52 -64M-46 -74V-66', p.mark, 3.4) : '',
    line('M-66 -48Q-60 -43 -54 -48M-40 -48Q-34 -43 -28 -48', p.eye, 3),
    kind === 'cat' ? path('M-49 -41H-43L-46 -38Z', { fill: p.nose, stroke: p.nose, 'stroke-width': 2, 'stroke-linejoin': 'round' }) : '',
    g({ fill: BLUSH, opacity: 0.5 }, ellipse(-68, -38, 6, 3.5), ellipse(-26, -38, 6, 3.5)),
    paw(p, -20, -10, 0),
    zs,
  ].join(''));
}

function happy(kind, p, f) {
  const s = wave(f);
  const bounce = Math.abs(Math.sin((Math.PI * f) / 3));
  const hearts = [0, 1, 2]
    .map((i) => {
      const t = ((f + i * 2) % 6) / 6;
      const x = [-56, 58, -6][i] + 5 * Math.sin(TAU * t + i);
      const y = -150 - 60 * t;
      return g({ opacity: fmt(t < 0.15 ? t / 0.15 : 1 - (t - 0.15) * 0.7) }, path(heartPath(fmt(x), fmt(y), fmt(16 + 6 * t)), { fill: HEART }));
    })
    .join('');
  const lp = -50 - 14 * Math.max(0, s);
  const rp = -50 - 14 * Math.max(0, -s);
  return [
    hearts,
    sittingPet(kind, p, {
      tailAngle: 22 * s,
      squash: -0.025 * bounce,
      headOpts: { look: 'happy', open: 'smile', dy: fmt(-2 * bounce), tilt: 3 * s, ear: 6 * s },
      after: raisedPaw(p, -1, fmt(-44 - 4 * s), fmt(lp)) + raisedPaw(p, 1, fmt(44 - 4 * s), fmt(rp)),
    }),
  ].join('');
}

const poses = { idle, feed, play, clean, sleep, happy };

/** Frame f of a pose for a kind, placed in a cell of the given size. */
export function petFrame(kind, pose, f, width, height) {
  return translate(width / 2, height, poses[pose](kind, palettes[kind], f));
}
