import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { AnimalSprite, SPRITE_TICK_MS } from './AnimalSprite';
import { AnimalPreview, AnimalsView } from './AnimalsView';
import { PET_POSES, petCell, poseInfo } from './pet-sprites';
import { loadedAhead, petStripUrls } from '../assets/sheets';

const T = 1_800_000_000_000;

let visibility: DocumentVisibilityState = 'visible';
let reduced = false;
const motionListeners = new Set<() => void>();

function setVisibility(v: DocumentVisibilityState) {
  visibility = v;
  act(() => {
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

function setReducedMotion(on: boolean) {
  reduced = on;
  act(() => motionListeners.forEach((l) => l()));
}

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T);
  visibility = 'visible';
  reduced = false;
  motionListeners.clear();
  Object.defineProperty(document, 'visibilityState', { configurable: true, get: () => visibility });
  vi.stubGlobal('matchMedia', (query: string) => ({
    get matches() {
      return query === '(prefers-reduced-motion: reduce)' && reduced;
    },
    media: query,
    addEventListener: (_: string, l: () => void) => motionListeners.add(l),
    removeEventListener: (_: string, l: () => void) => motionListeners.delete(l),
  }));
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const advance = (ms: number) => act(() => {
    vi.advanceTimersByTime(ms);
  });
const sprite = (c: Element) => c.querySelector('.animal-sprite')!;
const shown = (c: Element) => [sprite(c).getAttribute('data-pose'), Number(sprite(c).getAttribute('data-frame'))];
const viewBox = (c: Element) => sprite(c).querySelector('svg svg')!.getAttribute('viewBox');

describe('shared-pet sprite', () => {
  it('plays a care three loops, happy twice, then idle, on a 120 ms clock', () => {
    const { container } = render(<AnimalSprite pet={{ kind: 'cat', name: '团团', last: { kind: 'feed', at: T } }} />);
    expect(shown(container)).toEqual(['feed', 0]);
    expect(sprite(container).getAttribute('aria-label')).toBe('团团 · 吃饭');
    advance(SPRITE_TICK_MS * 2); // 240 ms
    expect(shown(container)).toEqual(['feed', 1]);
    advance(3240 - 240);
    expect(shown(container)).toEqual(['happy', 0]);
    expect(sprite(container).getAttribute('aria-label')).toBe('团团 · 开心');
    advance(2160);
    expect(shown(container)[0]).toBe('idle');
  });

  it('a view created in the middle of a playback starts at the right pose and frame', () => {
    const { container } = render(<AnimalSprite pet={{ kind: 'dog', name: '豆豆', last: { kind: 'clean', at: T - 3600 - 400 } }} />);
    expect(shown(container)).toEqual(['happy', 2]);
    expect(viewBox(container)).toBe('418 1016 209 238');
    expect(sprite(container).querySelector('image')!.getAttribute('href')).toMatch(/house-dog-v1-happy\.png$/);
  });

  it('the clock runs only while animating and visible, and stops on unmount', () => {
    const { container, unmount, rerender } = render(<AnimalSprite pet={{ kind: 'cat', name: 'a' }} pose="play" />);
    expect(vi.getTimerCount()).toBe(1);
    setVisibility('hidden');
    expect(vi.getTimerCount()).toBe(0);
    const frozen = shown(container);
    advance(1000);
    expect(shown(container)).toEqual(frozen);
    setVisibility('visible');
    expect(vi.getTimerCount()).toBe(1);
    rerender(<AnimalSprite pet={{ kind: 'cat', name: 'a' }} pose="play" animate={false} />);
    expect(vi.getTimerCount()).toBe(0);
    expect(shown(container)).toEqual(['play', 0]);
    rerender(<AnimalSprite pet={{ kind: 'cat', name: 'a' }} pose="play" />);
    expect(vi.getTimerCount()).toBe(1);
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('reduced motion: frame 0 of the playback pose at the last setting, no interval', () => {
    const { container } = render(<AnimalSprite pet={{ kind: 'cat', name: 'a', last: { kind: 'play', at: T } }} />);
    advance(500);
    setReducedMotion(true);
    expect(vi.getTimerCount()).toBe(0);
    expect(shown(container)).toEqual(['play', 0]);
    advance(10_000);
    expect(shown(container)).toEqual(['play', 0]);
    setReducedMotion(false);
    expect(vi.getTimerCount()).toBe(1);
    expect(shown(container)[0]).toBe('idle');
  });

  it('quiet: always idle frame 0 with no clock, whatever the last care', () => {
    const { container } = render(<AnimalSprite pet={{ kind: 'cat', name: 'a', last: { kind: 'feed', at: T } }} quiet />);
    expect(shown(container)).toEqual(['idle', 0]);
    expect(vi.getTimerCount()).toBe(0);
  });

  it('a given pose runs on the wall clock, so two views run in step', () => {
    vi.setSystemTime(T + 180 * 4 + 10);
    const { container } = render(
      <div>
        <AnimalSprite pet={{ kind: 'cat', name: 'a' }} pose="feed" />
        <AnimalSprite pet={{ kind: 'dog', name: 'b', last: { kind: 'sleep', at: T } }} pose="feed" />
      </div>,
    );
    const frames = () => [...container.querySelectorAll('.animal-sprite')].map((s) => s.getAttribute('data-frame'));
    const expected = String(Math.floor((T + 730) / 180) % 6);
    expect(frames()).toEqual([expected, expected]);
    advance(360);
    expect(frames()[0]).toBe(frames()[1]);
  });

  it('follows an injected clock and timers', () => {
    let now = T;
    const intervals: Array<() => void> = [];
    const timers = {
      setTimeout: () => 0,
      clearTimeout: () => undefined,
      setInterval: (fn: () => void) => intervals.push(fn),
      clearInterval: () => undefined,
    };
    const { container } = render(<AnimalSprite pet={{ kind: 'cat', name: 'a', last: { kind: 'sleep', at: T } }} clock={() => now} timers={timers} />);
    expect(shown(container)).toEqual(['sleep', 0]);
    now = T + 1000;
    act(() => intervals[0]());
    expect(shown(container)).toEqual(['sleep', 2]);
    now = T + 6000;
    act(() => intervals[0]());
    expect(shown(container)[0]).toBe('idle');
  });

  it('stands the cell at its natural size, centred, on the bottom of the 256 box', () => {
    const { container } = render(<AnimalSprite pet={{ kind: 'cat', name: 'a' }} pose="sleep" animate={false} />);
    const inner = sprite(container).querySelector('svg svg')!;
    expect([inner.getAttribute('x'), inner.getAttribute('y'), inner.getAttribute('width'), inner.getAttribute('height')]).toEqual(['23.5', '75', '209', '181']);
    expect(inner.getAttribute('viewBox')).toBe('0 836 209 181');
    expect(inner.getAttribute('overflow')).toBe('hidden');
    const image = inner.querySelector('image')!;
    expect(image.getAttribute('href')).toMatch(/house-cat-v1-sleep\.png$/);
    // the sleep strip lies where the sleep row lies on the sheet
    expect([image.getAttribute('x'), image.getAttribute('y'), image.getAttribute('width'), image.getAttribute('height')]).toEqual([null, '836', '1254', '181']);
    expect(sprite(container).querySelector('svg')!.getAttribute('aria-hidden')).toBe('true');
  });

  it.each([
    ['collar', 'idle', 'accessory-idle'],
    ['scarf', 'happy', 'accessory-happy'],
    ['collar', 'feed', 'accessory-feed'],
    ['scarf', 'sleep', null],
    ['collar', 'sleep', null],
    ['none', 'idle', null],
    [undefined, 'idle', null],
  ])('decoration %s in pose %s: %s', (decoration, pose, cls) => {
    const { container } = render(<AnimalSprite pet={{ kind: 'dog', name: 'a', decoration }} pose={pose} animate={false} />);
    const acc = container.querySelector('.animal-accessory');
    if (cls === null) {
      expect(acc).toBeNull();
      return;
    }
    expect(acc!.getAttribute('class')).toBe(`animal-accessory ${cls}`);
    expect(acc!.getAttribute('transform')).toBe('translate(0 18)');
    expect(acc!.getAttribute('data-decoration')).toBe(decoration);
    // drawn after the sheet, inside the 256 box
    expect(acc!.parentElement!.getAttribute('viewBox')).toBe('0 0 256 256');
  });

  it('shows the fallback text when the sheet fails, and tries again for a new kind', () => {
    const { container, rerender } = render(<AnimalSprite pet={{ kind: 'cat', name: '团团' }} />);
    fireEvent.error(container.querySelector('image')!);
    expect(sprite(container).textContent).toBe('宠物图片暂未加载');
    expect(sprite(container).querySelector('svg')).toBeNull();
    expect(sprite(container).querySelector('.muted')).not.toBeNull();
    expect(sprite(container).getAttribute('aria-label')).toBe('团团 · 待机');
    rerender(<AnimalSprite pet={{ kind: 'dog', name: '团团' }} />);
    expect(container.querySelector('image')!.getAttribute('href')).toMatch(/house-dog-v1-idle\.png$/);
  });

  it.each(['cat', 'dog'] as const)('a %s loads all its pose strips ahead, for the care that comes next', (kind) => {
    render(<AnimalSprite pet={{ kind, name: 'a' }} />);
    const strips = Object.values(petStripUrls[kind]);
    expect(strips).toHaveLength(6);
    expect(strips.filter((url) => !loadedAhead().has(url))).toEqual([]);
  });

  // Every frame of every pose: the view box onto the sheet lies wholly inside the pose's
  // strip, laid where the strip lies on the sheet, and the strip is that kind's and pose's.
  const everyFrame = ['cat', 'dog'].flatMap((kind) => PET_POSES.flatMap(({ pose }) => [0, 1, 2, 3, 4, 5].map((f) => [kind, pose, f] as const)));
  it.each(everyFrame)('%s %s frame %i shows inside its pose strip', (kind, pose, f) => {
    const at = f * poseInfo(pose).frameMs;
    const { container } = render(<AnimalSprite pet={{ kind, name: 'a' }} pose={pose} clock={() => at} />);
    expect(shown(container)).toEqual([pose, f]);
    const [x, y, width, height] = viewBox(container)!.split(' ').map(Number);
    const cell = petCell(kind, pose, f);
    expect({ x, y, width, height }).toEqual(cell);
    const image = sprite(container).querySelector('image')!;
    expect(image.getAttribute('href')).toMatch(new RegExp(`house-${kind}-v1-${pose}\\.png$`));
    const strip = { x: Number(image.getAttribute('x') ?? 0), y: Number(image.getAttribute('y')), width: Number(image.getAttribute('width')), height: Number(image.getAttribute('height')) };
    expect(x >= strip.x && x + width <= strip.x + strip.width && y >= strip.y && y + height <= strip.y + strip.height).toBe(true);
  });
});

describe('animal preview and animals view', () => {
  it('the preview plays the chosen pose and marks its button', () => {
    const { container } = render(<AnimalPreview pet={{ kind: 'cat', name: '团团', last: { kind: 'feed', at: T } }} />);
    expect(container.querySelector('details.animal-preview > summary')!.textContent).toBe('看看它的动作 · 本地预览');
    expect(shown(container)[0]).toBe('idle');
    const buttons = [...container.querySelectorAll('button')];
    expect(buttons.map((b) => b.textContent)).toEqual(['待机', '吃饭', '玩耍', '清洁', '睡觉', '开心']);
    fireEvent.click(buttons[4]);
    expect(shown(container)[0]).toBe('sleep');
    expect(container.querySelector('button.selected')!.textContent).toBe('睡觉');
  });

  it('the animals view shows both kinds with poses and decorations', () => {
    const { container } = render(<AnimalsView />);
    expect(container.querySelector('main.animal-gallery > h2')!.textContent).toBe('共同宠物 · 图片序列帧');
    const cards = [...container.querySelectorAll('.animal-gallery-grid > section.card.house')];
    expect(cards.map((c) => c.querySelector('h2')!.textContent)).toEqual(['奶油小猫', '焦糖小狗']);
    expect(cards.map((c) => c.querySelector('.animal-sprite')!.getAttribute('aria-label'))).toEqual(['小猫 · 待机', '小狗 · 待机']);
    expect(cards[0].querySelector('p')!.textContent).toBe('待机 · 6帧循环');
    fireEvent.click([...cards[1].querySelectorAll('button')][5]);
    expect(cards[1].querySelector('p')!.textContent).toBe('开心 · 6帧循环');
    const select = cards[1].querySelector('select')!;
    expect([...select.options].map((o) => o.textContent)).toEqual(['不戴装饰', '项圈', '围巾']);
    fireEvent.change(select, { target: { value: 'scarf' } });
    expect(cards[1].querySelector('.animal-accessory')!.getAttribute('class')).toBe('animal-accessory accessory-happy');
    expect(cards[0].querySelector('.animal-accessory')).toBeNull();
  });
});
