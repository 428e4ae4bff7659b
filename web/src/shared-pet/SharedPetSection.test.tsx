import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { SPRITE_TICK_MS } from '../characters';
import type { ControlMessage } from '../control-sender';
import { fakeShell } from '../panel/shell.fixture';
import { defaultProfile } from '../relay/record-rules';
import type { PetPhoto, SharedPet } from '../relay/room-records';
import { initialSnapshot, type Snapshot } from '../relay/snapshot';
import { quietRoom } from '../room/room.fixture';
import { SharedPetSection, type SharedPetSectionProps } from './SharedPetSection';
import { pet } from './pet.fixture';

const T = Date.UTC(2024, 2, 15, 4, 0);

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(T);
  vi.stubGlobal('matchMedia', (query: string) => ({
    matches: false,
    media: query,
    addEventListener: () => {},
    removeEventListener: () => {},
  }));
});

afterEach(() => {
  cleanup();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

function snapshotWith(p: SharedPet | undefined, fields: Partial<Snapshot> = {}): Snapshot {
  return {
    ...initialSnapshot('https://relay.example'),
    connected: true,
    paired: { id: 'pair', peerId: 'peer' },
    profile: { ...defaultProfile(), nickname: '我' },
    peerProfile: { ...defaultProfile(), nickname: 'TA', avatar: 'cool-cat' },
    room: quietRoom({ pet: p }),
    ...fields,
  };
}

function setup(snapshot: Snapshot, extra: Partial<SharedPetSectionProps> = {}) {
  const sent: ControlMessage[] = [];
  const { deps } = fakeShell();
  const props = (s: Snapshot): SharedPetSectionProps => ({
    snapshot: s,
    send: (m) => sent.push(m),
    profileName: 'default',
    deps,
    ...extra,
  });
  const view = render(<SharedPetSection {...props(snapshot)} />);
  return {
    sent,
    container: view.container,
    update: (s: Snapshot) => view.rerender(<SharedPetSection {...props(s)} />),
  };
}

/** A button of the section itself: the closed preview's pose buttons share some labels. */
function button(name: string): HTMLButtonElement {
  const found = screen.getAllByRole('button', { name }).filter((b) => !b.closest('.animal-preview'));
  expect(found).toHaveLength(1);
  return found[0] as HTMLButtonElement;
}
const mainSprite = (c: Element) => c.querySelector('.pet-home > .animal-sprite, .pet-adopt > .animal-sprite')!;
const shown = (c: Element) => [mainSprite(c).getAttribute('data-pose'), Number(mainSprite(c).getAttribute('data-frame'))];
const advance = (ms: number) =>
  act(() => {
    vi.advanceTimersByTime(ms);
  });

describe('adopting', () => {
  it('starts with 团团 and a cat, follows the kind choice at once and sends the choice', () => {
    const { sent, container } = setup(snapshotWith(undefined));
    const name = screen.getByRole('textbox', { name: '一起取个名字' }) as HTMLInputElement;
    expect(name.value).toBe('团团');
    expect(name.maxLength).toBe(16);
    expect(mainSprite(container).getAttribute('aria-label')).toBe('小猫 · 待机');
    fireEvent.change(screen.getByRole('combobox', { name: '想养谁？' }), { target: { value: 'dog' } });
    expect(mainSprite(container).getAttribute('aria-label')).toBe('小狗 · 待机');
    fireEvent.input(name, { target: { value: '豆豆' } });
    fireEvent.click(button('邀请TA一起领养'));
    expect(sent).toEqual([{ op: 'pet.adopt', kind: 'dog', name: '豆豆' }]);
  });

  it.each([
    ['a name of blanks only', '   ', true, true],
    ['an empty name', '', true, true],
    ['a name while not connected', '团团', false, true],
    ['a name while connected', ' 团团 ', true, false],
  ])('%s: disabled %s', (_, typed, connected, disabled) => {
    setup(snapshotWith(undefined, { connected }));
    fireEvent.input(screen.getByRole('textbox', { name: '一起取个名字' }), { target: { value: typed } });
    expect(button('邀请TA一起领养').disabled).toBe(disabled);
  });

  it('sends the name without its outer blanks', () => {
    const { sent } = setup(snapshotWith(undefined));
    fireEvent.input(screen.getByRole('textbox', { name: '一起取个名字' }), { target: { value: '  小 团  ' } });
    fireEvent.click(button('邀请TA一起领养'));
    expect(sent).toEqual([{ op: 'pet.adopt', kind: 'cat', name: '小 团' }]);
  });
});

describe('confirming the adoption', () => {
  it('my own proposal offers only "这次先不养"', () => {
    const { sent } = setup(snapshotWith(pet({ accepted: false, creator: 'me' })));
    expect(screen.getByText('等TA一起确认领养。')).toBeTruthy();
    expect(screen.queryByRole('button', { name: '一起养它' })).toBeNull();
    fireEvent.click(button('这次先不养'));
    expect(sent).toEqual([{ op: 'pet.respond', accept: false }]);
    expect(screen.queryByRole('button', { name: '喂饭' })).toBeNull();
  });

  it('the partner\'s proposal offers both answers', () => {
    const { sent } = setup(snapshotWith(pet({ accepted: false, creator: 'peer' })));
    expect(screen.queryByText('等TA一起确认领养。')).toBeNull();
    fireEvent.click(button('一起养它'));
    fireEvent.click(button('这次先不养'));
    expect(sent).toEqual([
      { op: 'pet.respond', accept: true },
      { op: 'pet.respond', accept: false },
    ]);
  });

  it('both answers are disabled while not connected', () => {
    setup(snapshotWith(pet({ accepted: false, creator: 'peer' }), { connected: false }));
    expect(button('一起养它').disabled).toBe(true);
    expect(button('这次先不养').disabled).toBe(true);
  });
});

describe('caring', () => {
  it('shows the name and growth, and sends each care kind', () => {
    const { sent } = setup(snapshotWith(pet({ experience: 7 })));
    expect(screen.getByRole('heading', { name: '团团 · 成长 7' })).toBeTruthy();
    for (const label of ['喂饭', '陪玩', '清洁', '哄睡']) fireEvent.click(button(label));
    expect(sent).toEqual([
      { op: 'pet.care', kind: 'feed' },
      { op: 'pet.care', kind: 'play' },
      { op: 'pet.care', kind: 'clean' },
      { op: 'pet.care', kind: 'sleep' },
    ]);
  });

  it('marks my cares of today and counts the partner\'s', () => {
    setup(snapshotWith(pet({ care: { me: ['play', 'sleep'], peer: ['feed', 'clean', 'play'] } })));
    expect(button('喂饭').disabled).toBe(false);
    expect(button('陪玩 ✓').disabled).toBe(true);
    expect(button('清洁').disabled).toBe(false);
    expect(button('哄睡 ✓').disabled).toBe(true);
    expect(screen.getByText('TA今天照顾了 3 次。5成长解锁合照，10解锁项圈，20解锁围巾。')).toBeTruthy();
  });

  it('with no entries every care is open and the partner count is 0', () => {
    setup(snapshotWith(pet()));
    for (const label of ['喂饭', '陪玩', '清洁', '哄睡']) expect(button(label).disabled).toBe(false);
    expect(screen.getByText('TA今天照顾了 0 次。5成长解锁合照，10解锁项圈，20解锁围巾。')).toBeTruthy();
  });

  it('plays the care that the next snapshot brings: the pose three times, happy twice, then idle', () => {
    const { container, sent, update } = setup(snapshotWith(pet()));
    expect(shown(container)[0]).toBe('idle');
    fireEvent.click(button('喂饭'));
    expect(sent).toEqual([{ op: 'pet.care', kind: 'feed' }]);
    // Nothing moves until the relay's state carries the care.
    expect(shown(container)[0]).toBe('idle');
    update(snapshotWith(pet({ care: { me: ['feed'] }, last: { kind: 'feed', at: T } })));
    expect(shown(container)).toEqual(['feed', 0]);
    expect(button('喂饭 ✓').disabled).toBe(true);
    advance(SPRITE_TICK_MS * 2);
    expect(shown(container)).toEqual(['feed', 1]);
    advance(3240 - SPRITE_TICK_MS * 2);
    expect(shown(container)).toEqual(['happy', 0]);
    advance(2160);
    expect(shown(container)[0]).toBe('idle');
  });

  it.each([
    ['do-not-disturb on', { dnd: true }],
    ['receiving off', { receive: false }],
  ])('%s: the pet stands idle at frame 0 whatever its last care', (_, fields) => {
    const { container } = setup(snapshotWith(pet({ last: { kind: 'play', at: T - 500 } }), fields));
    expect(shown(container)).toEqual(['idle', 0]);
    advance(1000);
    expect(shown(container)).toEqual(['idle', 0]);
  });
});

describe('decorations and the photo', () => {
  it.each([
    [0, { 不戴装饰: false, 戴项圈: true, 戴围巾: true, 留下今日合照: true }],
    [5, { 不戴装饰: false, 戴项圈: true, 戴围巾: true, 留下今日合照: false }],
    [9, { 不戴装饰: false, 戴项圈: true, 戴围巾: true, 留下今日合照: false }],
    [10, { 不戴装饰: false, 戴项圈: false, 戴围巾: true, 留下今日合照: false }],
    [20, { 不戴装饰: false, 戴项圈: false, 戴围巾: false, 留下今日合照: false }],
  ])('growth %i unlocks', (experience, disabled) => {
    setup(snapshotWith(pet({ experience })));
    for (const [label, off] of Object.entries(disabled)) expect([label, button(label).disabled]).toEqual([label, off]);
  });

  it('sends the chosen decoration and the photo wish', () => {
    const { sent } = setup(snapshotWith(pet({ experience: 25, decoration: 'collar' })));
    fireEvent.click(button('戴围巾'));
    fireEvent.click(button('不戴装饰'));
    fireEvent.click(button('戴项圈'));
    fireEvent.click(button('留下今日合照'));
    expect(sent).toEqual([
      { op: 'pet.decorate', decoration: 'scarf' },
      { op: 'pet.decorate', decoration: 'none' },
      { op: 'pet.decorate', decoration: 'collar' },
      { op: 'pet.photo' },
    ]);
  });

  it('the decoration the next snapshot brings is drawn on the pet', () => {
    const { container, update } = setup(snapshotWith(pet({ experience: 25 })));
    expect(mainSprite(container).querySelector('[data-decoration]')).toBeNull();
    update(snapshotWith(pet({ experience: 25, decoration: 'scarf' })));
    expect(mainSprite(container).querySelector('[data-decoration]')?.getAttribute('data-decoration')).toBe('scarf');
  });

  it('a photo taken at 17:00 UTC the day before counts for today and closes the photo button', () => {
    setup(snapshotWith(pet({ experience: 8, photos: [photo('p1', Date.UTC(2024, 2, 14, 17, 0))] })));
    expect(button('留下今日合照').disabled).toBe(true);
  });
});

const me = { ...defaultProfile(), nickname: '当时的我', avatar: 'cool-cat' as const };
const them = { ...defaultProfile(), nickname: '当时的TA', avatar: 'cloud' as const };

function photo(id: string, at: number, fields: Partial<PetPhoto> = {}): PetPhoto {
  return { id, at, name: '团团', kind: 'dog', decoration: 'collar', profiles: [me, them], ...fields };
}

describe('the album', () => {
  const at1 = new Date(2024, 2, 13, 9, 5).getTime();
  const at2 = new Date(2024, 2, 14, 20, 30).getTime();

  it('lists the photos and shows the chosen one still, with the characters of that moment', () => {
    const { container } = setup(snapshotWith(pet({ experience: 8, photos: [photo('p1', at1), photo('p2', at2, { name: '小团' })] })));
    expect(screen.getByRole('heading', { name: '我们的合照册 · 最多12张' })).toBeTruthy();
    expect(container.querySelector('.house-photo')).toBeNull();
    fireEvent.click(button('3/14 20:30'));
    const frame = container.querySelector('.house-photo') as HTMLElement;
    const sprite = frame.querySelector('.animal-sprite')!;
    expect([sprite.getAttribute('aria-label'), sprite.getAttribute('data-pose'), sprite.getAttribute('data-frame')]).toEqual(['小团 · 待机', 'idle', '0']);
    expect(sprite.querySelector('[data-decoration]')?.getAttribute('data-decoration')).toBe('collar');
    const characters = [...frame.querySelectorAll('.pet-art')].map((e) => e.getAttribute('aria-label'));
    expect(characters).toEqual(['B 高冷猫系小分身 · idle', '原创云朵小分身 · idle']);
    expect(frame.querySelector('p')!.textContent).toBe('小团 · 3/14 20:30');
    // A still picture keeps no clock.
    advance(2000);
    expect(sprite.getAttribute('data-frame')).toBe('0');
  });

  it('a photo without characters shows both partners as they are now', () => {
    const { container } = setup(snapshotWith(pet({ photos: [photo('p1', at1, { profiles: undefined as unknown as [] })] })));
    fireEvent.click(button('3/13 09:05'));
    const characters = [...container.querySelectorAll('.house-photo .pet-art')].map((e) => e.getAttribute('aria-label'));
    expect(characters).toEqual(['原创云朵小分身 · idle', 'B 高冷猫系小分身 · idle']);
  });

  it('a photo missing one partner falls back for that partner only', () => {
    const { container } = setup(snapshotWith(pet({ photos: [photo('p1', at1, { profiles: [null, them] })] })));
    fireEvent.click(button('3/13 09:05'));
    const characters = [...container.querySelectorAll('.house-photo .pet-art')].map((e) => e.getAttribute('aria-label'));
    expect(characters).toEqual(['原创云朵小分身 · idle', '原创云朵小分身 · idle']);
  });

  it('a selected photo that has left the album shows no frame', () => {
    const { container, update } = setup(snapshotWith(pet({ photos: [photo('p1', at1), photo('p2', at2)] })));
    fireEvent.click(button('3/13 09:05'));
    expect(container.querySelector('.house-photo')).not.toBeNull();
    update(snapshotWith(pet({ photos: [photo('p2', at2)] })));
    expect(container.querySelector('.house-photo')).toBeNull();
  });

  it('no photos, no album heading', () => {
    setup(snapshotWith(pet({ photos: [] })));
    expect(screen.queryByRole('heading', { name: '我们的合照册 · 最多12张' })).toBeNull();
  });
});

describe('while nothing can be sent', () => {
  const full = pet({ experience: 30, photos: [photo('p1', new Date(2024, 2, 13, 9, 5).getTime())] });

  it.each([
    ['the snapshot is not connected', { connected: false }, {}],
    ['the room panel disables the section', {}, { disabled: true }],
  ])('%s: every sending control is disabled, looking still works', (_, fields, extra) => {
    const { container, sent } = setup(snapshotWith(full, fields), extra);
    for (const label of ['喂饭', '陪玩', '清洁', '哄睡', '不戴装饰', '戴项圈', '戴围巾', '留下今日合照']) {
      expect([label, button(label).disabled]).toEqual([label, true]);
    }
    fireEvent.click(button('3/13 09:05'));
    expect(container.querySelector('.house-photo')).not.toBeNull();
    const preview = container.querySelector('.animal-preview') as HTMLElement;
    fireEvent.click(within(preview).getByRole('button', { name: '睡觉' }));
    expect(preview.querySelector('.animal-sprite')?.getAttribute('data-pose')).toBe('sleep');
    expect(sent).toEqual([]);
  });
});

describe('the animal preview', () => {
  it('plays any pose of the pet locally, even in do-not-disturb, and sends nothing', () => {
    const { container, sent } = setup(snapshotWith(pet({ kind: 'dog', name: '豆豆' }), { dnd: true }));
    const preview = container.querySelector('.animal-preview') as HTMLElement;
    expect(preview.querySelector('summary')?.textContent).toBe('看看它的动作 · 本地预览');
    fireEvent.click(within(preview).getByRole('button', { name: '玩耍' }));
    const sprite = preview.querySelector('.animal-sprite')!;
    expect(sprite.getAttribute('aria-label')).toBe('豆豆 · 玩耍');
    // A chosen pose runs on the wall clock: 180 ms a frame.
    const frameAt = (t: number) => String(Math.floor(t / 180) % 6);
    expect(sprite.getAttribute('data-frame')).toBe(frameAt(T));
    advance(360);
    expect(sprite.getAttribute('data-frame')).toBe(frameAt(T + 360));
    expect(frameAt(T + 360)).not.toBe(frameAt(T));
    expect(shown(container)).toEqual(['idle', 0]);
    expect(sent).toEqual([]);
  });
});
