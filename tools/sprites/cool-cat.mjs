// The cool-cat character: a chibi with black hair, cat ears and tail, grey eyes, a black
// hooded jacket, dark trousers and black-and-white trainers. Each frame is drawn in a
// 300 by 300 box with the feet on y 282 and the figure centred on x 150.
import { circle, ellipse, g, heartPath, line, path, rect, shape, translate, tube, zMark } from './svg.mjs';

const OUT = '#2a2430';
const HAIR = '#2f2a35';
const HAIR_SHINE = '#5a5466';
const JACKET = '#3d3946';
const JACKET_DARK = '#34303c';
const JACKET_LIGHT = '#4b4756';
const PANTS = '#55515e';
const SKIN = '#fde9dc';
const EAR_PINK = '#f0b2ae';
const IRIS = '#8e97a4';
const PUPIL = '#363842';
const WHITE = '#f8f5ef';
const BLUSH = '#f29d9a';
const RED = '#e0585c';
const LAVENDER = '#b9b5d7';
const LAVENDER_EDGE = '#8f89bd';
const MUG = '#a7acb4';

export const BOX = 300;
const mirror = (...c) => g({ transform: 'scale(-1 1)' }, ...c);

// ---------- head (origin at the face centre) ----------

function eye(x, y, kind, side) {
  const lidFlick = side < 0 ? `M${x - 11} ${y - 1}l-4 -3` : `M${x + 11} ${y - 1}l4 -3`;
  switch (kind) {
    case 'calm':
    case 'side':
    case 'down': {
      const px = kind === 'side' ? 4 : 0;
      const lid = kind === 'down' ? 3 : -1;
      const py = kind === 'down' ? 4 : 0;
      return [
        ellipse(x, y + 4, 9, 10.5, { fill: IRIS }),
        ellipse(x + px, y + 6 + py, 4.5, 5.8, { fill: PUPIL }),
        circle(x + px - 3, y + 2 + py, 2.6, { fill: '#fff' }),
        rect(x - 13, y - 14, 26, 13 + lid, { fill: SKIN }),
        line(`M${x - 11} ${y + lid}Q${x} ${y - 2 + lid} ${x + 11} ${y + lid}`, OUT, 3.6),
        line(lidFlick.replace(`${y - 1}`, `${y + lid}`), OUT, 3),
      ].join('');
    }
    case 'open':
      return [
        ellipse(x, y + 3, 9, 11, { fill: IRIS }),
        ellipse(x, y + 5, 4.6, 6.2, { fill: PUPIL }),
        circle(x - 3, y, 2.8, { fill: '#fff' }),
        circle(x + 3, y + 9, 1.3, { fill: '#fff' }),
        line(`M${x - 11} ${y - 4}Q${x} ${y - 13} ${x + 11} ${y - 4}`, OUT, 3.6),
      ].join('');
    case 'sad':
      return [
        ellipse(x, y + 5, 8.5, 9.5, { fill: IRIS }),
        ellipse(x, y + 7, 4.3, 5.5, { fill: PUPIL }),
        circle(x - 2.5, y + 3.5, 2.4, { fill: '#fff' }),
        path(`M${x - 13} ${y - 12}H${x + 13}V${side < 0 ? y + 2 : y - 3}L${x - 13} ${side < 0 ? y - 3 : y + 2}Z`, { fill: SKIN }),
        line(`M${x - 11} ${side < 0 ? y - 3 : y + 2}L${x + 11} ${side < 0 ? y + 2 : y - 3}`, OUT, 3.4),
      ].join('');
    case 'wide':
      return [
        circle(x, y + 3, 10, { fill: '#fff', stroke: OUT, 'stroke-width': 3 }),
        circle(x, y + 3, 4, { fill: PUPIL }),
      ].join('');
    case 'closed':
      return line(`M${x - 9} ${y + 3}Q${x} ${y + 10} ${x + 9} ${y + 3}`, OUT, 3.6);
    case 'smile':
      return line(`M${x - 9} ${y + 7}Q${x} ${y - 3} ${x + 9} ${y + 7}`, OUT, 3.8);
    case 'tight':
      return line(
        side < 0 ? `M${x - 8} ${y - 2}L${x + 6} ${y + 4}L${x - 8} ${y + 10}` : `M${x + 8} ${y - 2}L${x - 6} ${y + 4}L${x + 8} ${y + 10}`,
        OUT,
        3.6,
      );
    default:
      return '';
  }
}

const mouths = {
  flat: () => line('M-5 31H5', OUT, 3),
  cat: () => line('M-9 28Q-4.5 34 0 29Q4.5 34 9 28', OUT, 2.8),
  grin: () => shape('M-10 27Q0 42 10 27Z', '#b5505c', OUT, 2.8),
  o: () => ellipse(0, 32, 5, 6.5, { fill: '#a2445a', stroke: OUT, 'stroke-width': 2.8 }),
  frown: () => line('M-6 34Q0 28 6 34', OUT, 3),
  eat: () => shape('M-6 28Q0 36 6 28Z', '#b5505c', OUT, 2.6),
  none: () => '',
};

/**
 * eyes: [left, right] kinds; mouth: a key of mouths; blush: 0 to 1;
 * brows: 'sad' or 'up' or null; under / over: extra drawing below or above the bangs.
 */
function head({ eyes = ['calm', 'calm'], mouth = 'flat', blush = 0.45, brows = null, over = '', earTwitch = 0 }) {
  const ear = (s) =>
    g(
      { transform: s < 0 ? `rotate(${-earTwitch} -38 -60)` : 'scale(-1 1)' },
      shape('M-50 -44L-62 -94L-14 -62Z', HAIR, OUT, 5),
      path('M-47 -52L-55 -82L-25 -62Z', { fill: EAR_PINK }),
    );
  return [
    // back hair with side locks
    shape('M-66 34C-76 -22 -50 -70 0 -70C50 -70 76 -22 66 34C60 44 50 40 49 30L-49 30C-50 40 -60 44 -66 34Z', HAIR, OUT, 5),
    ear(-1),
    ear(1),
    // face
    ellipse(0, 6, 56, 47, { fill: SKIN, stroke: OUT, 'stroke-width': 5 }),
    blush > 0 ? g({ fill: BLUSH, opacity: blush }, ellipse(-36, 25, 10, 5.5), ellipse(36, 25, 10, 5.5)) : '',
    eye(-24, 6, eyes[0], -1),
    eye(24, 6, eyes[1], 1),
    brows === 'sad' ? line('M-32 -10L-16 -14M32 -10L16 -14', OUT, 3) : '',
    brows === 'up' ? line('M-32 -16Q-24 -22 -16 -17M32 -16Q24 -22 16 -17', OUT, 3) : '',
    ellipse(0, 20, 2.6, 1.9, { fill: '#e39a92' }),
    mouths[mouth](),
    // bangs over the forehead
    shape(
      'M-60 8C-68 -42 -36 -68 0 -68C36 -68 68 -42 60 8L53 -10L44 0L37 -20L25 -6L13 -24L0 -8L-13 -24L-25 -6L-37 -20L-44 0L-53 -10Z',
      HAIR,
      OUT,
      5,
    ),
    line('M-34 -50Q-18 -60 0 -58', HAIR_SHINE, 4.5),
    over,
  ].join('');
}

// ---------- body pieces (origin at the neck) ----------

function jacket() {
  return [
    shape('M-33 -2C-49 6 -53 32 -49 70L49 70C53 32 49 6 33 -2Z', JACKET, OUT, 5),
    line('M-47 61H47', JACKET_DARK, 4),
    line('M0 12V66', '#6d6976', 2.6),
  ].join('');
}

function hood() {
  return [
    shape('M-38 0C-30 -15 30 -15 38 0C25 13 -25 13 -38 0Z', JACKET_LIGHT, OUT, 4.5),
    line('M-10 7L-12 30M10 7L12 30', WHITE, 2.8),
    circle(-12, 31, 2.8, { fill: WHITE }),
    circle(12, 31, 2.8, { fill: WHITE }),
  ].join('');
}

const pocket = () => shape('M-30 38Q0 32 30 38L35 58H-35Z', JACKET_DARK, OUT, 3);
const pocketArm = () => shape('M-31 2C-48 10 -54 34 -42 50L-27 46C-31 34 -29 18 -22 8Z', JACKET, OUT, 4.5);
const hand = (x, y, r = 8) => circle(x, y, r, { fill: SKIN, stroke: OUT, 'stroke-width': 4 });

/** A sleeve from the shoulder (±30, 4) to a hand at (x, y). */
function sleeve(side, x, y, hand_ = true, bend = 0) {
  const sx = 30 * side;
  const mx = (sx + x) / 2 + bend * side;
  const my = (4 + y) / 2;
  return tube(`M${sx} 6Q${mx} ${my} ${x} ${y}`, JACKET, OUT, 17) + (hand_ ? hand(x, y) : '');
}

function standingLegs() {
  const leg = shape('M-27 -4L-25 28H-4L-2 -4Z', PANTS, OUT, 4.5);
  const shoe = [
    shape('M-33 36C-35 23 -22 20 -3 23L-1 36Z', HAIR, OUT, 4),
    line('M-27 30Q-16 26 -7 31', WHITE, 3),
    rect(-36, 33, 36, 9.5, { rx: 4.7, fill: WHITE, stroke: OUT, 'stroke-width': 4 }),
  ].join('');
  return leg + mirror(leg) + shoe + mirror(shoe);
}

function crossedLegs() {
  const shoe = [
    shape('M-70 52C-74 40 -62 34 -52 38L-46 54Z', HAIR, OUT, 4),
    rect(-74, 50, 30, 8.5, { rx: 4.2, fill: WHITE, stroke: OUT, 'stroke-width': 4, transform: 'rotate(-8 -60 54)' }),
  ].join('');
  return [
    shoe,
    mirror(shoe),
    shape('M-64 62C-70 40 -34 34 0 46C34 34 70 40 64 62C52 78 -52 78 -64 62Z', PANTS, OUT, 5),
    line('M-30 54Q0 62 30 54', '#47434f', 3),
  ].join('');
}

function kneesUp() {
  const shoe = [shape('M-40 64C-42 52 -30 48 -14 50L-12 64Z', HAIR, OUT, 4), rect(-43, 61, 33, 9, { rx: 4.5, fill: WHITE, stroke: OUT, 'stroke-width': 4 })].join('');
  const knee = shape('M-40 60C-46 30 -40 8 -22 6C-6 5 -2 24 -4 60Z', PANTS, OUT, 4.5);
  return shoe + mirror(shoe) + knee + mirror(knee);
}

function tail(d) {
  return tube(d, HAIR, OUT, 12, 6);
}

const shadow = (cx = 150, rx = 58) => ellipse(cx, 284, rx, 7, { fill: '#987d6a', opacity: 0.14 });

// ---------- whole figures ----------

/** Standing figure. arms: 'pockets' or a function drawing arms over the body (neck origin). */
function standing({ headOpts = {}, arms = 'pockets', front = '', lean = 0, tailD, back = '', headTilt = 0, headShift = [0, 0], cx = 150, frontArms = '' }) {
  const neckY = 172;
  const body = [
    tail(tailD ?? 'M40 62C80 66 90 30 80 8C74 -6 86 -18 96 -10'),
    translate(0, 68, standingLegs()),
    jacket(),
    arms === 'pockets' ? pocket() + pocketArm() + mirror(pocketArm()) : pocket() + (typeof arms === 'string' ? arms : ''),
    hood(),
  ].join('');
  const headG = g({ transform: `translate(${headShift[0]} ${-50 + headShift[1]}) rotate(${headTilt})` }, head(headOpts));
  return [
    shadow(cx),
    back,
    g({ transform: `translate(${cx} ${neckY}) rotate(${lean} 0 110)` }, body, headG, frontArms, front),
  ].join('');
}

/** Seated figure: the neck sits 34 lower; legs: 'cross' or 'knees'. */
function seated({ headOpts = {}, legs = 'cross', arms = '', front = '', headTilt = 0, headShift = [0, 0], tailD, after = '' }) {
  const neckY = 206;
  const body = [
    tail(tailD ?? 'M44 60C84 70 104 48 94 26'),
    jacket(),
    legs === 'cross' ? translate(0, 4, crossedLegs()) : '',
    hood(),
  ].join('');
  const headG = g({ transform: `translate(${headShift[0]} ${-50 + headShift[1]}) rotate(${headTilt})` }, head(headOpts));
  const knees = legs === 'knees' ? kneesUp() : '';
  return [shadow(150, 70), g({ transform: `translate(150 ${neckY})` }, body, headG, knees, arms, front), after].join('');
}

// ---------- props ----------

function pawPillow(x, y, w, h, rot = 0) {
  const pad = [
    ellipse(0, 6, 11, 9, { fill: LAVENDER_EDGE }),
    circle(-13, -8, 4.6, { fill: LAVENDER_EDGE }),
    circle(-4.5, -14, 4.6, { fill: LAVENDER_EDGE }),
    circle(4.5, -14, 4.6, { fill: LAVENDER_EDGE }),
    circle(13, -8, 4.6, { fill: LAVENDER_EDGE }),
  ].join('');
  return g(
    { transform: `translate(${x} ${y}) rotate(${rot})` },
    rect(-w / 2, -h / 2, w, h, { rx: h * 0.4, fill: LAVENDER, stroke: OUT, 'stroke-width': 4.5 }),
    line(`M${-w / 2 + 10} ${-h / 2 + 8}Q0 ${-h / 2 + 14} ${w / 2 - 10} ${-h / 2 + 8}`, '#dcd8ed', 3),
    g({ transform: `translate(0 4) scale(${Math.min(w, h) / 56})` }, pad),
  );
}

function burst(x, y, rot = 0, color = RED) {
  return g({ transform: `translate(${x} ${y}) rotate(${rot})` }, line('M0 -6V-20M-10 -2L-20 -10M10 -2L20 -10', color, 5));
}

// ---------- the 16 frames ----------

const frames = [
  // 0 standing, hands in pockets, calm
  () => standing({}),

  // 1 holding a red heart with both hands
  () =>
    standing({
      headOpts: { eyes: ['open', 'open'], mouth: 'cat', blush: 0.7 },
      arms: [sleeve(-1, -16, 44, false, 10), sleeve(1, 16, 44, false, 10)].join(''),
      front: [shape(heartPath(0, 42, 54), RED, OUT, 4.5), path(heartPath(-8, 34, 14), { fill: '#f08a8c' }), hand(-22, 48, 8.5), hand(22, 48, 8.5)].join(''),
    }),

  // 2 a hand from above pats the head, one eye shut
  () =>
    standing({
      headOpts: {
        eyes: ['smile', 'calm'],
        mouth: 'cat',
        blush: 0.75,
        over: shape(
          'M-22 -60L20 -60C30 -62 36 -72 34 -82L32 -114C31 -122 22 -122 22 -114L22 -92L21 -120C20 -128 10 -128 10 -120L10 -92L9 -122C8 -130 -2 -130 -2 -122L-2 -92L-3 -118C-4 -126 -14 -126 -14 -118L-14 -86C-20 -92 -32 -90 -31 -80C-30 -72 -28 -64 -22 -60Z',
          '#f7d6c1',
          OUT,
          4.5,
        ),
      },
      headTilt: -4,
    }),

  // 3 leaning forward, offering a small heart in one hand
  () =>
    standing({
      headOpts: { eyes: ['open', 'open'], mouth: 'cat', blush: 0.7 },
      lean: -7,
      arms: mirror(pocketArm()),
      frontArms: sleeve(-1, -68, 16, false, -6),
      front: [shape(heartPath(-80, 0, 32), RED, OUT, 4), hand(-68, 16, 8.5)].join(''),
      headTilt: -6,
      cx: 160,
    }),

  // 4 drinking from a grey mug
  () =>
    standing({
      headOpts: {
        eyes: ['closed', 'closed'],
        mouth: 'none',
        blush: 0.5,
        over: [
          shape('M6 14L40 14L37 50L9 50Z', MUG, OUT, 4.5),
          line('M12 22H34', '#c4c8ce', 3),
          path('M40 22C52 22 52 40 38 40', { fill: 'none', stroke: OUT, 'stroke-width': 5 }),
          line('M16 6Q12 -2 16 -10M28 6Q24 -2 28 -10', '#b8a897', 3),
        ].join(''),
      },
      arms: pocketArm(),
      frontArms: sleeve(1, 30, -12, false, 22),
      front: hand(28, -12, 8.5),
    }),

  // 5 startled: mouth open, one fist raised, red bursts beside an ear
  () =>
    standing({
      headOpts: { eyes: ['wide', 'wide'], mouth: 'o', blush: 0.3, brows: 'up', earTwitch: 8 },
      arms: pocketArm(),
      frontArms: sleeve(1, 80, -30, false, 10),
      front: [
        circle(82, -34, 12, { fill: SKIN, stroke: OUT, 'stroke-width': 4.5 }),
        line('M76 -40h10M76 -33h10', OUT, 2.6),
        burst(-84, -114, -35),
      ].join(''),
    }),

  // 6 eating from a rice bowl with chopsticks
  () =>
    standing({
      headOpts: { eyes: ['smile', 'smile'], mouth: 'eat', blush: 0.6 },
      arms: [sleeve(-1, -20, 30, false, 8), sleeve(1, 26, 4, false, 18)].join(''),
      front: [
        path('M-38 22Q-14 8 10 22Z', { fill: '#fffdf5', stroke: OUT, 'stroke-width': 3.5 }),
        shape('M-40 22H12C12 40 0 48 -14 48C-28 48 -40 40 -40 22Z', '#e6b777', OUT, 4.5),
        line('M-36 30Q-14 36 8 30', '#c98f4f', 3),
        hand(-20, 38, 8),
        line('M34 0L-4 -26M38 6L0 -18', '#8f6a47', 3.6),
        hand(28, 6, 8),
      ].join(''),
    }),

  // 7 stretching one arm up, eyes shut, a paw-print pillow beside
  () =>
    standing({
      headOpts: { eyes: ['closed', 'closed'], mouth: 'o', blush: 0.4 },
      arms: pocketArm(),
      frontArms: tube('M30 6C60 -10 74 -60 76 -104', JACKET, OUT, 17),
      front: hand(76, -110, 10),
      cx: 176,
      headTilt: -5,
      back: pawPillow(72, 252, 78, 52, -6),
    }),

  // 8 asleep in a lavender nightcap, sitting, hugging a paw-print pillow
  () =>
    seated({
      headOpts: {
        eyes: ['closed', 'closed'],
        mouth: 'cat',
        blush: 0.5,
        over: [
          shape('M-60 -40C-56 -82 10 -98 52 -56C30 -62 -30 -58 -60 -40Z', LAVENDER, OUT, 4.5),
          shape('M46 -60C62 -66 80 -52 84 -30', 'none', OUT, 4.5),
          circle(84, -26, 10, { fill: WHITE, stroke: OUT, 'stroke-width': 4 }),
        ].join(''),
      },
      headTilt: 8,
      headShift: [0, 4],
      arms: '',
      front: [pawPillow(0, 46, 92, 58, 0), hand(-40, 40, 8), hand(40, 40, 8)].join(''),
      after: [zMark(222, 88, 14, LAVENDER_EDGE, 4.5), zMark(244, 60, 10, LAVENDER_EDGE, 3.6)].join(''),
    }),

  // 9 eyes shut in a smile, hands in pockets, red burst marks
  () =>
    standing({
      headOpts: { eyes: ['smile', 'smile'], mouth: 'grin', blush: 0.75 },
      front: [burst(-80, -110, -40), burst(80, -110, 40)].join(''),
    }),

  // 10 sitting hunched, hugging the knees
  () =>
    seated({
      headOpts: { eyes: ['sad', 'sad'], mouth: 'frown', blush: 0.3, brows: 'sad' },
      legs: 'knees',
      headTilt: -3,
      headShift: [0, 10],
      arms: [tube('M-32 8C-52 24 -40 44 -10 40', JACKET, OUT, 16), tube('M32 8C52 24 40 44 10 40', JACKET, OUT, 16), hand(-6, 40, 8), hand(6, 40, 8)].join(''),
      tailD: 'M40 64C74 72 98 66 102 48',
    }),

  // 11 yawning behind a hand, a small trail of dots
  () =>
    standing({
      headOpts: {
        eyes: ['tight', 'tight'],
        mouth: 'none',
        blush: 0.35,
        over: [
          ellipse(-2, 33, 9, 10, { fill: '#a2445a', stroke: OUT, 'stroke-width': 3 }),
          circle(36, 12, 3.2, { fill: '#bfe0f0' }),
        ].join(''),
      },
      arms: mirror(pocketArm()),
      frontArms: [
        tube('M-30 6C-40 -6 -24 -14 -8 -18', JACKET, OUT, 17),
        shape('M-10 -30C-2 -34 14 -32 16 -24C18 -16 8 -10 -4 -12C-12 -14 -16 -26 -10 -30Z', SKIN, OUT, 4),
        line('M-2 -30Q4 -26 -2 -20M6 -30Q12 -26 6 -20', '#e8c3ad', 2.4),
      ].join(''),
      front: [circle(52, -66, 3.5, { fill: '#a9a3b3' }), circle(64, -82, 4.6, { fill: '#a9a3b3' }), circle(80, -100, 6, { fill: '#a9a3b3' })].join(''),
    }),

  // 12 sitting cross-legged with a laptop
  () =>
    seated({
      headOpts: { eyes: ['down', 'down'], mouth: 'flat', blush: 0.35 },
      arms: [sleeve(-1, -24, 34, false, 6), sleeve(1, 24, 34, false, 6)].join(''),
      front: [
        shape('M-46 26L46 26L42 68L-42 68Z', '#bfc6cc', OUT, 4.5),
        line('M-50 70H50', OUT, 5),
        path(heartPath(0, 46, 16), { fill: '#e9eef0' }),
      ].join(''),
    }),

  // 13 sitting with a notepad and pen
  () =>
    seated({
      headOpts: { eyes: ['down', 'down'], mouth: 'flat', blush: 0.35 },
      arms: [sleeve(-1, -40, 40, false, 2), sleeve(1, 30, 22, false, 8)].join(''),
      front: [
        g(
          { transform: 'rotate(-8 -8 42)' },
          rect(-38, 14, 52, 58, { rx: 5, fill: '#fffaf0', stroke: OUT, 'stroke-width': 4.5 }),
          rect(-38, 14, 52, 10, { rx: 4, fill: '#e9a6a0', stroke: OUT, 'stroke-width': 4 }),
          line('M-30 36H6M-30 46H6M-30 56H-6', '#c9b9a6', 3),
        ),
        hand(-42, 42, 8),
        line('M16 38L40 6', '#e6b35a', 6),
        line('M16 38L12 44', OUT, 3),
        hand(30, 22, 8),
      ].join(''),
    }),

  // 14 standing, eyes shut
  () => standing({ headOpts: { eyes: ['closed', 'closed'], mouth: 'flat' } }),

  // 15 standing, glancing sideways
  () => standing({ headOpts: { eyes: ['side', 'side'], mouth: 'flat' }, headTilt: 4 }),
];

export const COOL_CAT_FRAME_COUNT = frames.length;

/** Frame n in its 300 by 300 box. */
export function coolCatFrame(n) {
  return frames[n]();
}
