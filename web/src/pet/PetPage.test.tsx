import { act, cleanup, fireEvent, render } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { pageClock, pageTimers } from '../characters/timers';
import type { Snapshot } from '../relay/snapshot';
import type { PetNative } from './native';
import { COMMAND_FAILURE_MS } from './hooks';
import { PetPage } from './PetPage';
import { GESTURE_MS, POKE_MS } from './stage';
import { action, day, live, profile, roomWith, task } from './snapshots.fixture';

// The real views, watched so that a test can count their renders.
vi.mock('../characters/PetTheatre', async (original) => {
  const m = await original<typeof import('../characters/PetTheatre')>();
  return { ...m, PetTheatre: vi.fn(m.PetTheatre) };
});
vi.mock('../characters/MailScene', async (original) => {
  const m = await original<typeof import('../characters/MailScene')>();
  return { ...m, MailScene: vi.fn(m.MailScene) };
});
const { PetTheatre } = await import('../characters/PetTheatre');
const { MailScene } = await import('../characters/MailScene');

// Local noon, so the local calendar day is the same in every time zone the tests run in.
const T0 = new Date(2025, 5, 10, 12, 0, 0).getTime();
beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T0);
});
afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

type Call = [string, unknown?];

/** A window shell that records every call and delivers events when the test says. */
function fakeShell(first: Snapshot | null, info: unknown = { interactive: true, opacity: 1 }) {
  const calls: Call[] = [];
  const handlers = new Map<string, Set<(payload: unknown) => void>>();
  const native: PetNative = {
    insideShell: true,
    invoke: async (cmd, args) => {
      calls.push([cmd, args]);
      if (cmd === 'native_info') return info instanceof Error ? Promise.reject(info.message) : info;
      if (cmd === 'get_snapshot') return first;
      return null;
    },
    listen: async (event, handler) => {
      if (!handlers.has(event)) handlers.set(event, new Set());
      handlers.get(event)!.add(handler);
      return () => handlers.get(event)!.delete(handler);
    },
    startDragging: async () => {
      calls.push(['startDragging']);
    },
    sendControl: async (message) => {
      calls.push(['relay', message]);
    },
    timers: pageTimers,
    clock: pageClock,
  };
  return {
    native,
    calls,
    /** Calls other than the start-up ones. */
    actions: () => calls.filter(([c]) => c !== 'native_info' && c !== 'get_snapshot'),
    emit: (event: string, payload: unknown) =>
      act(() => {
        handlers.get(event)?.forEach((h) => h(payload));
      }),
    listeners: (event: string) => handlers.get(event)?.size ?? 0,
  };
}

const settle = () => act(async () => {
  await Promise.resolve();
  await Promise.resolve();
  await Promise.resolve();
});
const advance = (ms: number) => act(() => {
  vi.advanceTimersByTime(ms);
});

async function mount(first: Snapshot | null, info?: unknown) {
  const shell = fakeShell(first, info);
  const view = render(<PetPage native={shell.native} />);
  await settle();
  const root = view.container.querySelector('.pet-window') as HTMLElement;
  const text = (sel: string) => view.container.querySelector(sel)?.textContent ?? null;
  return { ...shell, ...view, root, text };
}

function pointer(target: Element, type: string, init: PointerEventInit) {
  fireEvent(target, new PointerEvent(type, { bubbles: true, cancelable: true, pointerId: 1, ...init }));
}

describe('start', () => {
  it('follows the snapshot, reads native_info and listens to opacity and interaction', async () => {
    const p = await mount(live({ peerProfile: profile({ mood: 'happy', activity: 'free' }) }));
    expect(p.calls.map(([c]) => c).sort()).toEqual(['get_snapshot', 'native_info']);
    expect(p.listeners('snapshot')).toBe(1);
    expect(p.listeners('opacity')).toBe(1);
    expect(p.listeners('interaction')).toBe(1);
    expect(p.text('.status-tag')).toBe('开心 · 有空');
    expect(p.root.className).toBe('pet-window interactive');
  });

  it('before any snapshot: the idle cloud figure alone, no bubble, tag or badges', async () => {
    const p = await mount(null, { interactive: false, opacity: 1 });
    expect(p.root.className).toBe('pet-window');
    expect(p.container.querySelector('.pet-theatre')!.className).toBe('pet-theatre theatre-idle phase-0');
    expect(p.container.querySelector('.pet-art')!.getAttribute('aria-label')).toBe('原创云朵小分身 · idle');
    expect(p.container.querySelectorAll('.bubble, .status-tag, button, .mail-scene')).toHaveLength(0);
  });

  it('stops listening when the page goes away', async () => {
    const p = await mount(live());
    p.unmount();
    expect(['snapshot', 'opacity', 'interaction'].map(p.listeners)).toEqual([0, 0, 0]);
  });

  it('outside the shell calls nothing', async () => {
    const shell = fakeShell(live());
    render(<PetPage native={{ ...shell.native, insideShell: false }} />);
    await settle();
    expect(shell.calls).toEqual([]);
  });
});

describe('opacity and interaction', () => {
  it.each([
    [{ interactive: true, opacity: 0.6 }, 'pet-window interactive', '0.6'],
    [{ interactive: false, opacity: 0.3 }, 'pet-window', '0.3'],
    [{ interactive: true }, 'pet-window interactive', '1'],
  ])('native_info %j gives %s at opacity %s', async (info, cls, opacity) => {
    const p = await mount(live(), info);
    expect(p.root.className).toBe(cls);
    expect(p.root.style.opacity).toBe(opacity);
  });

  it('a failing native_info leaves click-through at full opacity', async () => {
    const p = await mount(live(), new Error('boom'));
    expect(p.root.className).toBe('pet-window');
    expect(p.root.style.opacity).toBe('1');
  });

  it('events set opacity and interaction; the exit button shows only while interactive', async () => {
    const p = await mount(live(), { interactive: false, opacity: 1 });
    expect(p.container.querySelector('.exit-interaction')).toBeNull();
    expect(p.container.querySelector('.status-tag')).not.toBeNull();
    p.emit('opacity', 0.3);
    expect(p.root.style.opacity).toBe('0.3');
    p.emit('interaction', true);
    expect(p.root.className).toBe('pet-window interactive');
    expect(p.text('.exit-interaction')).toBe('右键设置 · 点此恢复穿透');
    p.emit('interaction', false);
    expect(p.root.className).toBe('pet-window');
  });

  it('an event that comes before the native_info answer is not undone by it', async () => {
    let answer!: (v: unknown) => void;
    const shell = fakeShell(live());
    const invoke = shell.native.invoke;
    shell.native.invoke = (cmd, args) =>
      cmd === 'native_info' ? new Promise((r) => (answer = r)) : invoke(cmd, args);
    const view = render(<PetPage native={shell.native} />);
    await settle();
    shell.emit('interaction', true);
    shell.emit('opacity', 0.8);
    await act(async () => answer({ interactive: false, opacity: 0.3 }));
    const root = view.container.querySelector('.pet-window') as HTMLElement;
    expect(root.className).toBe('pet-window interactive');
    expect(root.style.opacity).toBe('0.8');
  });

  it('the exit button calls interaction with enabled false and does not touch the pet', async () => {
    const p = await mount(live());
    const exit = p.container.querySelector('.exit-interaction')!;
    pointer(exit, 'pointerdown', { button: 0, screenX: 10, screenY: 10 });
    pointer(exit, 'pointerup', { button: 0, screenX: 10, screenY: 10 });
    fireEvent.click(exit);
    expect(p.actions()).toEqual([['interaction', { enabled: false }]]);
  });
});

describe('a native command of a user action that fails', () => {
  async function mountFailing(failing: Record<string, string>) {
    const shell = fakeShell(live({ peerPlace: undefined }));
    const invoke = shell.native.invoke;
    shell.native.invoke = (cmd, args) => (failing[cmd] !== undefined ? (shell.calls.push([cmd, args]), Promise.reject(failing[cmd])) : invoke(cmd, args));
    const view = render(<PetPage native={shell.native} />);
    await settle();
    return { ...shell, ...view, text: (sel: string) => view.container.querySelector(sel)?.textContent ?? null };
  }

  it.each([
    ['the exit button', 'interaction', (c: Element) => fireEvent.click(c.querySelector('.exit-interaction')!)],
    ['a right click', 'pet_menu', (c: Element) => fireEvent.contextMenu(c.querySelector('.pet-window')!, { clientX: 5, clientY: 6 })],
  ])('%s shows the command’s error text in the bubble for a while', async (_, cmd, trigger) => {
    const p = await mountFailing({ [cmd]: '无法写入设置文件' });
    expect(p.container.querySelector('.bubble')).toBeNull();
    trigger(p.container);
    await settle();
    expect(p.actions().map(([c]) => c)).toEqual([cmd]);
    expect(p.container.querySelector('.bubble[role=alert]')?.textContent).toBe('无法写入设置文件');
    await advance(COMMAND_FAILURE_MS - 1);
    expect(p.text('.bubble')).toBe('无法写入设置文件');
    await advance(1);
    expect(p.container.querySelector('.bubble')).toBeNull();
  });

  it('a command that succeeds shows nothing', async () => {
    const p = await mountFailing({});
    fireEvent.click(p.container.querySelector('.exit-interaction')!);
    await settle();
    expect(p.container.querySelector('.bubble')).toBeNull();
  });
});

describe('a publish', () => {
  const renders = () => [vi.mocked(PetTheatre).mock.calls.length, vi.mocked(MailScene).mock.calls.length];

  it('that changes nothing the figure or the mail scenes read leaves them be; one that does draws them again', async () => {
    const mood = profile({ mood: 'miss', activity: 'focus' });
    const p = await mount(live({ peerProfile: mood }));
    const [theatre, scenes] = renders();
    // A new pairing code: the snapshot arrives as a new object, equal elsewhere.
    p.emit('snapshot', live({ peerProfile: { ...mood }, code: '12345678' }));
    expect(renders()).toEqual([theatre, scenes]);
    p.emit('snapshot', live({ peerProfile: profile({ mood: 'happy', activity: 'focus' }), code: '12345678' }));
    expect(renders()[0]).toBeGreaterThan(theatre);
    expect(p.container.querySelector('.pet-art')!.getAttribute('class')).toContain('mood-happy');
  });
});

describe('received gestures on the page', () => {
  it('plays the queue one at a time with the bubble, and sends ui.shown once per gesture', async () => {
    const hug = action('hug');
    const water = action('water');
    const p = await mount(live({ actions: [hug, water] }));
    expect(p.text('.bubble')).toBe('收到一个抱抱');
    expect(p.container.querySelector('.pet-theatre')!.className).toContain('theatre-hug');
    expect(p.text('.theatre-caption')).toBe('先张开双手');
    expect(p.container.querySelector('.status-tag')).toBeNull();
    // The same snapshot again changes nothing.
    p.emit('snapshot', live({ actions: [hug, water] }));
    await advance(GESTURE_MS);
    expect(p.text('.bubble')).toBe('记得喝点水');
    expect(p.container.querySelector('.pet-theatre')!.className).toBe('pet-theatre theatre-water phase-0');
    await advance(GESTURE_MS);
    expect(p.container.querySelector('.bubble')).toBeNull();
    expect(p.actions()).toEqual([
      ['relay', { op: 'ui.shown', id: hug.id }],
      ['relay', { op: 'ui.shown', id: water.id }],
    ]);
  });

  it('the partner character plays the gesture: cool-cat shows its hug frame in phase 1', async () => {
    const p = await mount(live({ peerProfile: profile({ avatar: 'cool-cat' }), actions: [action('hug')] }));
    await advance(600);
    expect(p.container.querySelector('.pet-art.cool-cat')!.getAttribute('data-frame')).toBe('1');
  });
});

describe('bubble and status tag by snapshot state', () => {
  const rain = {
    cityId: 'shanghai',
    weather: true,
    distance: true,
    weatherStatus: 'ready' as const,
    weatherData: { temperature: 21, code: 61, at: T0, fetched: T0 },
  };
  it.each([
    ['weather whisper', { peerPlace: rain }, '上海下雨了，记得提醒TA带伞。', '想你 · 专注中'],
    ['do-not-disturb hides the whisper', { peerPlace: rain, dnd: true }, null, '想你 · 专注中'],
    ['no partner place', {}, null, '想你 · 专注中'],
    ['no partner profile', { peerProfile: undefined }, null, null],
    ['a gesture caption', { actions: [action('pat')] }, '给你摸摸头', null],
    ['a gesture without a caption keeps the tag and the whisper', { peerPlace: rain, actions: [action('wave' as never)] }, '上海下雨了，记得提醒TA带伞。', '想你 · 专注中'],
  ] as const)('%s', async (_name, fields, bubble, tag) => {
    const p = await mount(live(fields as Partial<Snapshot>), { interactive: false });
    expect(p.text('.bubble')).toBe(bubble);
    expect(p.text('.status-tag')).toBe(tag);
  });

  it('the whisper goes quiet on the minute tick once the weather is older than an hour', async () => {
    const p = await mount(live({ peerPlace: rain }));
    expect(p.text('.bubble')).not.toBeNull();
    await advance(60 * 60_000);
    expect(p.text('.bubble')).not.toBeNull();
    await advance(60_000);
    expect(p.text('.bubble')).toBeNull();
  });
});

describe('badges', () => {
  const note = action('note');
  const everything = live({
    actions: [note, action('drawing')],
    reads: [],
    room: roomWith([task({})]),
    days: [day({ title: '见面', date: '2025-06-13' })],
  });

  it.each([
    ['.envelope', 'inbox'],
    ['.pet-task-badge', 'room'],
    ['.pet-day', 'days'],
  ])('%s opens the section %s, without a poke or open_panel', async (sel, section) => {
    const p = await mount(everything);
    const badge = p.container.querySelector(sel)!;
    pointer(badge, 'pointerdown', { button: 0, screenX: 50, screenY: 50 });
    pointer(badge, 'pointerup', { button: 0, screenX: 50, screenY: 50 });
    fireEvent.click(badge);
    expect(p.actions()).toEqual([['open_section', { section }]]);
    expect(p.container.querySelector('.pet-art')!.getAttribute('aria-label')).toContain('idle');
  });

  it('the game badge opens games', async () => {
    const p = await mount(live({ game: { phase: 'invited', isCreator: false } as never }));
    fireEvent.click(p.container.querySelector('.pet-day')!);
    expect(p.actions()).toEqual([['open_section', { section: 'games' }]]);
  });

  it('shows the envelope with its count, the task, and the day in this order', async () => {
    const p = await mount(everything);
    const buttons = [...p.container.querySelectorAll('button')].map((b) => [b.className, b.textContent]);
    expect(buttons).toEqual([
      ['envelope', '✉ 2'],
      ['pet-task-badge', '✉ 小使者带来一个邀请'],
      ['pet-day', '▦ 见面 · 还有 3 天'],
      ['exit-interaction', '右键设置 · 点此恢复穿透'],
    ]);
    expect(p.container.querySelector('.pet-day bdi')!.textContent).toBe('见面');
    expect(p.container.querySelector('.envelope')!.getAttribute('aria-label')).toBe('打开信箱，2 封未读');
    expect(p.text('.envelope b')).toBe('2');
  });

  it('lays out its parts in order: bubble, theatre, scenes, tag, badges, exit', async () => {
    const p = await mount(
      live({
        peerPlace: { cityId: 'shanghai', weather: true, distance: true, weatherData: { temperature: 20, code: 0, at: T0, fetched: T0 } },
        actions: [note],
        room: roomWith([task({})]),
        game: { phase: 'playing', isCreator: true } as never,
        delivery: { id: 'd1', at: T0, count: 1 },
        outbound: { id: 'o1', kind: 'note', at: T0 },
      }),
      { interactive: false },
    );
    p.emit('interaction', true);
    const order = [...p.root.children].map((e) => e.className.split(' ')[0]);
    // The tag stays in the page while interactive; the stylesheet hides it.
    expect(order).toEqual(['bubble', 'pet-theatre', 'mail-scene', 'mail-scene', 'status-tag', 'envelope', 'pet-task-badge', 'pet-day', 'exit-interaction']);
    expect(p.container.querySelector('.mail-receive')).not.toBeNull();
    expect(p.container.querySelector('.mail-send .posting-pet')).not.toBeNull();
  });

  it('the game badge hides the day badge; a caption hides both', async () => {
    const days = [day({ title: '见面', date: '2025-06-13' })];
    const p = await mount(live({ days, game: { phase: 'invited', isCreator: true } as never }));
    expect([...p.container.querySelectorAll('.pet-day')].map((b) => b.textContent)).toEqual(['♡ 等对方一起翻牌']);
    p.emit('snapshot', live({ days, game: { phase: 'invited', isCreator: true } as never, actions: [action('miss')] }));
    expect(p.container.querySelectorAll('.pet-day')).toHaveLength(0);
  });

  it('the quiet status removes the task and game badges, keeps the envelope and the day', async () => {
    const p = await mount({ ...everything, game: { phase: 'playing', isCreator: true } as never, profile: profile({ activity: 'meeting' }) });
    expect([...p.container.querySelectorAll('button')].map((b) => b.className)).toEqual(['envelope', 'pet-day', 'exit-interaction']);
    expect(p.text('.pet-day')).toBe('▦ 见面 · 还有 3 天');
  });

  it('the day countdown follows the minute tick across midnight', async () => {
    const p = await mount(live({ days: [day({ title: '见面', date: '2025-06-13' })] }));
    await advance(12 * 60 * 60_000);
    expect(p.text('.pet-day')).toBe('▦ 见面 · 还有 2 天');
  });

  it('a sent gesture plays no send scene; a sent letter does', async () => {
    const p = await mount(live({ outbound: { id: 'o1', kind: 'hug', at: T0 } }));
    expect(p.container.querySelector('.mail-send')).toBeNull();
    p.emit('snapshot', live({ outbound: { id: 'o2', kind: 'drawing', at: T0 } }));
    expect(p.text('.mail-send .mail-caption')).toBe('折好心意，交给小信使');
    await advance(5000);
    expect(p.container.querySelector('.mail-send')).toBeNull();
  });
});

describe('pointer: drag versus click', () => {
  const press = (p: Awaited<ReturnType<typeof mount>>, x: number, y: number) =>
    pointer(p.root, 'pointerdown', { button: 0, screenX: x, screenY: y, clientX: 20, clientY: 20 });
  const move = (p: Awaited<ReturnType<typeof mount>>, x: number, y: number) =>
    pointer(p.root, 'pointermove', { button: -1, screenX: x, screenY: y });
  const release = (p: Awaited<ReturnType<typeof mount>>, x: number, y: number, button = 0) =>
    pointer(p.root, 'pointerup', { button, screenX: x, screenY: y });
  const pose = (p: Awaited<ReturnType<typeof mount>>) =>
    p.container.querySelector('.pet-art')!.getAttribute('aria-label')!.split(' · ')[1];

  it('a move of exactly 6 pixels is still a click: poke for 650 ms and the panel opens', async () => {
    const p = await mount(live());
    press(p, 500, 400);
    move(p, 506, 400);
    release(p, 506, 400);
    await settle();
    expect(p.actions()).toEqual([['open_panel', {}]]);
    expect(pose(p)).toBe('poke');
    await advance(POKE_MS);
    expect(pose(p)).toBe('idle');
  });

  it('a move of 7 pixels starts the drag once; the release opens nothing', async () => {
    const p = await mount(live());
    press(p, 500, 400);
    move(p, 507, 400);
    move(p, 530, 420);
    move(p, 600, 500);
    release(p, 600, 500);
    await settle();
    expect(p.actions()).toEqual([['startDragging']]);
    expect(pose(p)).toBe('idle');
  });

  it('a diagonal move counts its straight-line distance', async () => {
    const p = await mount(live());
    press(p, 0, 0);
    move(p, 5, 4);
    expect(p.actions()).toEqual([['startDragging']]);
  });

  it('while click-through nothing starts', async () => {
    const p = await mount(live(), { interactive: false });
    press(p, 0, 0);
    move(p, 20, 0);
    release(p, 20, 0);
    expect(p.actions()).toEqual([]);
  });

  it.each([
    ['secondary button press', 2],
    ['middle button press', 1],
  ])('a %s is no press', async (_name, button) => {
    const p = await mount(live());
    pointer(p.root, 'pointerdown', { button, screenX: 0, screenY: 0 });
    move(p, 30, 0);
    release(p, 30, 0, button);
    release(p, 30, 0);
    expect(p.actions()).toEqual([]);
  });

  it('a release of another button keeps the press; the primary release then clicks', async () => {
    const p = await mount(live());
    press(p, 0, 0);
    release(p, 0, 0, 2);
    expect(p.actions()).toEqual([]);
    release(p, 0, 0);
    expect(p.actions()).toEqual([['open_panel', {}]]);
  });

  it('a cancelled press opens nothing', async () => {
    const p = await mount(live());
    press(p, 0, 0);
    pointer(p.root, 'pointercancel', {});
    release(p, 0, 0);
    move(p, 30, 0);
    expect(p.actions()).toEqual([]);
  });

  it('a right click suppresses the web view menu and calls pet_menu at the pointer', async () => {
    const p = await mount(live());
    const event = new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 131, clientY: 87, screenX: 900, screenY: 700 });
    fireEvent(p.container.querySelector('.pet-art')!, event);
    expect(event.defaultPrevented).toBe(true);
    expect(p.actions()).toEqual([['pet_menu', { x: 131, y: 87 }]]);
  });

  it('a right click during a press clears it: the following release is no click', async () => {
    const p = await mount(live());
    press(p, 0, 0);
    fireEvent(p.root, new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 5, clientY: 6 }));
    release(p, 0, 0);
    expect(p.actions()).toEqual([['pet_menu', { x: 5, y: 6 }]]);
  });

  it('a right click on a badge still opens the pet menu', async () => {
    const p = await mount(live({ actions: [action('note')] }));
    fireEvent(p.container.querySelector('.envelope')!, new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: 200, clientY: 190 }));
    expect(p.actions()).toEqual([['pet_menu', { x: 200, y: 190 }]]);
  });

  it('failing native calls change nothing', async () => {
    const shell = fakeShell(live());
    const invoke = shell.native.invoke;
    shell.native.invoke = (cmd, args) => (cmd === 'open_panel' ? Promise.reject('窗口未找到') : invoke(cmd, args));
    shell.native.startDragging = () => Promise.reject('no drag');
    const view = render(<PetPage native={shell.native} />);
    await settle();
    const root = view.container.querySelector('.pet-window')!;
    pointer(root, 'pointerdown', { button: 0, screenX: 0, screenY: 0 });
    pointer(root, 'pointerup', { button: 0, screenX: 0, screenY: 0 });
    pointer(root, 'pointerdown', { button: 0, screenX: 0, screenY: 0 });
    pointer(root, 'pointermove', { screenX: 50, screenY: 0 });
    await settle();
    expect(view.container.querySelector('.pet-art')!.getAttribute('aria-label')).toContain('poke');
  });
});
