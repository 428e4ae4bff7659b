import { cleanup, render } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import { Character } from './Character';
import { cloudLook, type CloudPart } from './cloud';
import { coolCatFrameUrls, loadedAhead } from '../assets/sheets';

afterEach(cleanup);

const base: CloudPart[] = ['shadow', 'feet', 'arm-left', 'arm-right', 'cloud', 'shine', 'face', 'eyes'];
const tail: CloudPart[] = ['mouth', 'cheeks', 'strap', 'satchel', 'flap'];

type Owner = { mood?: string; activity?: string; color?: string };

describe('cloud figure parts, flags and variants', () => {
  const cases: Array<{
    name: string;
    pose: string;
    owner?: Owner;
    extra: CloudPart[];
    eyes: string;
    mouth: string;
    flags: [boolean, boolean, boolean];
  }> = [
    { name: 'no profile', pose: 'idle', extra: [], eyes: 'open', mouth: 'smile', flags: [false, false, false] },
    { name: 'idle and miss: heart, no sparkles', pose: 'idle', owner: { mood: 'miss' }, extra: ['heart'], eyes: 'open', mouth: 'smile', flags: [false, false, true] },
    { name: 'pose miss: heart and sparkles', pose: 'miss', extra: ['heart', 'sparkles'], eyes: 'open', mouth: 'smile', flags: [false, false, true] },
    { name: 'hug', pose: 'hug', extra: ['heart'], eyes: 'open', mouth: 'smile', flags: [false, false, true] },
    { name: 'hug_back', pose: 'hug_back', extra: ['heart'], eyes: 'open', mouth: 'smile', flags: [false, false, true] },
    { name: 'water and mood miss: no heart outside idle', pose: 'water', owner: { mood: 'miss' }, extra: ['cup'], eyes: 'open', mouth: 'smile', flags: [false, false, false] },
    { name: 'pat with sad mood', pose: 'pat', owner: { mood: 'sad' }, extra: ['brows', 'pat-hand'], eyes: 'happy', mouth: 'sad', flags: [false, false, false] },
    { name: 'happy', pose: 'idle', owner: { mood: 'happy' }, extra: [], eyes: 'happy', mouth: 'smile', flags: [false, false, false] },
    { name: 'tired and free: closed eyes, small smile, no sleepy props', pose: 'idle', owner: { mood: 'tired', activity: 'free' }, extra: [], eyes: 'closed', mouth: 'small', flags: [false, true, false] },
    { name: 'happy but tired eyes win', pose: 'pat', owner: { mood: 'tired' }, extra: ['pat-hand'], eyes: 'closed', mouth: 'small', flags: [false, true, false] },
    { name: 'night', pose: 'night', extra: ['pillow', 'nightcap', 'sleep-z'], eyes: 'closed', mouth: 'small', flags: [true, true, false] },
    { name: 'rest pose: pillow only', pose: 'rest', extra: ['pillow'], eyes: 'open', mouth: 'smile', flags: [false, false, false] },
    { name: 'water while resting', pose: 'water', owner: { activity: 'rest' }, extra: ['cup', 'pillow', 'nightcap', 'sleep-z'], eyes: 'closed', mouth: 'small', flags: [true, true, false] },
    { name: 'sad and sleepy: sad mouth', pose: 'idle', owner: { mood: 'sad', activity: 'rest' }, extra: ['brows', 'pillow', 'nightcap', 'sleep-z'], eyes: 'closed', mouth: 'sad', flags: [true, true, false] },
    { name: 'meal', pose: 'meal', extra: ['bowl'], eyes: 'open', mouth: 'smile', flags: [false, false, false] },
    { name: 'idle while focused: laptop', pose: 'idle', owner: { activity: 'focus' }, extra: ['laptop'], eyes: 'open', mouth: 'smile', flags: [false, false, false] },
    { name: 'idle in a meeting, sad', pose: 'idle', owner: { activity: 'meeting', mood: 'sad' }, extra: ['brows', 'laptop'], eyes: 'open', mouth: 'sad', flags: [false, false, false] },
    { name: 'water while focused: no laptop', pose: 'water', owner: { activity: 'focus' }, extra: ['cup'], eyes: 'open', mouth: 'smile', flags: [false, false, false] },
    { name: 'unknown pose', pose: 'dance', extra: [], eyes: 'open', mouth: 'smile', flags: [false, false, false] },
    { name: 'poke', pose: 'poke', extra: [], eyes: 'open', mouth: 'smile', flags: [false, false, false] },
  ];

  it.each(cases)('$name', ({ pose, owner, extra, eyes, mouth, flags }) => {
    const look = cloudLook(pose, owner);
    expect([look.sleepy, look.eyesClosed, look.heartShown]).toEqual(flags);
    expect(look.eyes).toBe(eyes);
    expect(look.mouth).toBe(mouth);
    const expected = [...base, ...(extra.includes('brows') ? ['brows'] : []), ...tail, ...extra.filter((p) => p !== 'brows')];
    expect(look.parts).toEqual(expected);

    const { container } = render(<Character pose={pose} profile={owner} />);
    const drawn = [...container.querySelectorAll('[data-part]')].map((e) => e.getAttribute('data-part'));
    expect(drawn).toEqual(expected);
    expect(container.querySelector('[data-part="eyes"]')!.getAttribute('data-variant')).toBe(eyes);
    expect(container.querySelector('[data-part="mouth"]')!.getAttribute('data-variant')).toBe(mouth);
  });

  it('keeps parts 2 to 21 inside the body group, the face parts inside the face, the sleep mark and sparkles after', () => {
    const { container } = render(<Character pose="miss" profile={{ activity: 'rest' }} />);
    const svg = container.querySelector('svg')!;
    const body = svg.querySelector('g.body')!;
    const inBody = [...body.querySelectorAll('[data-part]')].map((e) => e.getAttribute('data-part'));
    expect(inBody).toEqual(['feet', 'arm-left', 'arm-right', 'cloud', 'shine', 'face', 'eyes', 'mouth', 'cheeks', 'strap', 'satchel', 'flap', 'heart', 'pillow', 'nightcap']);
    const face = body.querySelector('[data-part="face"]')!;
    expect([...face.querySelectorAll('[data-part]')].map((e) => e.getAttribute('data-part'))).toEqual(['eyes', 'mouth', 'cheeks']);
    expect([...svg.children].map((e) => e.getAttribute('data-part') ?? e.getAttribute('class'))).toEqual(['shadow', 'body-shift', 'sleep-z', 'sparkles']);
  });
});

describe('drawing classes, labels and still offsets', () => {
  it('labels and classes the cloud figure', () => {
    const { container } = render(<Character pose="hug_back" large profile={{ mood: 'happy', activity: 'focus' }} />);
    const svg = container.querySelector('svg')!;
    expect(svg.getAttribute('class')).toBe('pet-art hug_back mood-happy activity-focus large');
    expect(svg.getAttribute('role')).toBe('img');
    expect(svg.getAttribute('aria-label')).toBe('原创云朵小分身 · hug_back');
    expect(svg.getAttribute('viewBox')).toBe('0 0 200 200');
  });

  it('defaults to mood normal, activity free and the peach accent without a profile', () => {
    const { container } = render(<Character />);
    expect(container.querySelector('svg')!.getAttribute('class')).toBe('pet-art idle mood-normal activity-free');
    expect(container.querySelector('.satchel')!.getAttribute('fill')).toBe('#e7a296');
    expect(container.querySelector('.eyes')).not.toBeNull();
  });

  it.each([
    ['sage', '#92ad96'],
    ['lavender', '#aaa0c7'],
    ['peach', '#e7a296'],
    ['mint', '#e7a296'],
    ['constructor', '#e7a296'],
  ])('colour %s tints the satchel and strap %s', (color, accent) => {
    const { container } = render(<Character profile={{ color }} />);
    expect(container.querySelector('.satchel')!.getAttribute('fill')).toBe(accent);
    expect(container.querySelector('.strap')!.getAttribute('stroke')).toBe(accent);
  });

  it.each([
    ['hug', 'normal', 'translate(0 -12)', null],
    ['hug_back', 'sad', 'translate(0 -12)', null],
    ['idle', 'sad', null, 'translate(0 5)'],
    ['pat', 'sad', null, null],
    ['idle', 'happy', null, null],
  ])('pose %s, mood %s: arms %s, body shift %s (attributes, not animations)', (pose, mood, arms, shift) => {
    const { container } = render(<Character pose={pose} profile={{ mood }} />);
    expect(container.querySelector('.arm.left')!.getAttribute('transform')).toBe(arms);
    expect(container.querySelector('.arm.right')!.getAttribute('transform')).toBe(arms);
    expect(container.querySelector('.body-shift')!.getAttribute('transform')).toBe(shift);
    // the animated group carries no still transform that an animation would replace
    expect(container.querySelector('.body')!.getAttribute('transform')).toBeNull();
  });

  it('draws the cool-cat from its sheet cell', () => {
    const { container } = render(<Character pose="idle" profile={{ avatar: 'cool-cat', mood: 'happy', color: 'sage' }} />);
    const box = container.firstElementChild!;
    expect(box.getAttribute('class')).toBe('pet-art cool-cat cat-idle');
    expect(box.getAttribute('role')).toBe('img');
    expect(box.getAttribute('aria-label')).toBe('B 高冷猫系小分身 · idle');
    const sprite = box.querySelector('svg.cat-sprite')!;
    // frame 9, the cell at 320 628 of the sheet, is its own image laid where the cell lies
    expect(box.getAttribute('data-frame')).toBe('9');
    expect(sprite.getAttribute('viewBox')).toBe('320 628 307 309');
    expect(sprite.getAttribute('aria-hidden')).toBe('true');
    const image = sprite.querySelector('image')!;
    expect([image.getAttribute('x'), image.getAttribute('y'), image.getAttribute('width'), image.getAttribute('height')]).toEqual(['320', '628', '307', '309']);
    expect(image.getAttribute('href')).toMatch(/cool-cat-v1-9\.png$/);
    // the other frames are loaded ahead, so the next pose need not wait for its file
    expect(coolCatFrameUrls.filter((url) => !loadedAhead().has(url))).toEqual([]);
  });

  // Each frame the page can show: its own file, covering exactly the view box onto its cell.
  it.each([
    ['idle', {}, 0],
    ['hug', {}, 1],
    ['pat', {}, 2],
    ['miss', {}, 3],
    ['water', {}, 4],
    ['poke', {}, 5],
    ['meal', {}, 6],
    ['rest', {}, 7],
    ['night', {}, 8],
    ['idle', { mood: 'happy' }, 9],
    ['idle', { mood: 'sad' }, 10],
    ['idle', { mood: 'tired' }, 11],
    ['idle', { activity: 'meeting' }, 12],
    ['idle', { activity: 'focus' }, 13],
  ])('cool-cat %s %j draws frame %i from its own file', (pose, extra, frame) => {
    const { container } = render(<Character pose={pose} profile={{ avatar: 'cool-cat', color: 'sage', ...extra }} />);
    expect(container.firstElementChild!.getAttribute('data-frame')).toBe(String(frame));
    const sprite = container.querySelector('svg.cat-sprite')!;
    const image = sprite.querySelector('image')!;
    expect(image.getAttribute('href')).toMatch(new RegExp(`cool-cat-v1-${frame}\\.png$`));
    const rect = ['x', 'y', 'width', 'height'].map((a) => image.getAttribute(a)).join(' ');
    expect(rect).toBe(sprite.getAttribute('viewBox'));
  });

  it('adds large to the cool-cat box', () => {
    const { container } = render(<Character pose="poke" large profile={{ avatar: 'cool-cat' }} />);
    expect(container.firstElementChild!.getAttribute('class')).toBe('pet-art cool-cat large cat-poke');
  });
});
