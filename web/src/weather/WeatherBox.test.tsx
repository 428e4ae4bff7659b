import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { ControlMessage } from '../control-sender';
import type { PanelDeps } from '../panel/deps';
import { cities } from './cities';
import type { Place } from '../relay/records';
import { initialSnapshot } from '../relay/snapshot';
import type { Snapshot } from '../relay/snapshot';
import { WeatherBox } from './WeatherBox';

const NOW = Date.UTC(2025, 5, 1, 8, 0);
const MINUTE = 60_000;
const FALLBACK = '☁ TA分享城市天气后，小家伙会带来一句天气关心。';

const snap = (extra: Partial<Snapshot> = {}): Snapshot => ({
  ...initialSnapshot('https://r.example'),
  connected: true,
  paired: { id: 'pair-1', peerId: 'peer-1' },
  ...extra,
});

const shared = (cityId: string, code: number, temperature: number, ageMs = 0): Place => ({
  cityId,
  weather: true,
  distance: false,
  weatherStatus: 'ready',
  weatherData: { temperature, code, at: NOW - ageMs, fetched: NOW - ageMs },
});

function setup(snapshot: Snapshot) {
  const sent: ControlMessage[] = [];
  let clock = NOW;
  const props = {
    send: (m: ControlMessage) => void sent.push(m),
    profileName: 'default',
    deps: {} as PanelDeps,
    now: () => clock,
  };
  const view = render(<WeatherBox snapshot={snapshot} {...props} />);
  return {
    ...view,
    sent,
    setClock: (ms: number) => {
      clock = ms;
    },
    update: (next: Snapshot) => view.rerender(<WeatherBox snapshot={next} {...props} />),
  };
}

const line = (c: Element) => c.querySelector('.weather-line')!.textContent;
const citySelect = () => screen.getByRole('combobox', { name: '我的城市' }) as HTMLSelectElement;
const shareBox = () => screen.getByRole('checkbox', { name: '允许向TA分享城市天气' }) as HTMLInputElement;
const save = () => screen.getByRole('button', { name: '保存天气分享' }) as HTMLButtonElement;
function chooseCity(id: string) {
  citySelect().value = id;
  fireEvent.change(citySelect());
}

afterEach(cleanup);

/** Timers that only record what was asked of them. */
function fakeTimers() {
  const waiting: { fn: () => void; ms: number }[] = [];
  const timers = {
    setTimeout: (fn: () => void, ms: number) => waiting.push({ fn, ms }),
    clearTimeout: () => undefined,
    setInterval: () => undefined,
    clearInterval: () => undefined,
  };
  return { waiting, timers };
}

describe("the partner's weather line", () => {
  it.each<[string, Place | undefined, string]>([
    ['no place', undefined, FALLBACK],
    ['a place without sharing', { ...shared('shanghai', 61, 21), weather: false }, FALLBACK],
    ['no city', { cityId: null, weather: false, distance: false }, FALLBACK],
    ['no weather data', { cityId: 'shanghai', weather: true, distance: false, weatherStatus: 'unavailable' }, FALLBACK],
    ['rain in Shanghai', shared('shanghai', 61, 21), '☁ 上海下雨了，记得提醒TA带伞。'],
    ['snow in Harbin', shared('harbin', 73, -8), '☁ 哈尔滨在下雪，提醒TA添件衣服。'],
    ['clouds in Hangzhou', shared('hangzhou', 2, 23.4), '☁ 杭州现在多云，23°C，给TA一点关心吧。'],
    ['a city the table lacks', shared('atlantis', 0, 30), '☁ TA那里现在晴，30°C，给TA一点关心吧。'],
    ['a reading exactly 60 minutes old', shared('shanghai', 0, 20, 60 * MINUTE), '☁ 上海现在晴，20°C，给TA一点关心吧。'],
    ['a reading 60 minutes and 1 ms old', shared('shanghai', 0, 20, 60 * MINUTE + 1), FALLBACK],
  ])('%s', (_, peerPlace, text) => {
    const { container } = setup(snap({ peerPlace }));
    expect(line(container)).toBe(text);
  });

  it('a reading 59 minutes old shows the whisper; at 61 minutes the next render falls back', () => {
    const view = setup(snap({ peerPlace: shared('shanghai', 61, 21, 59 * MINUTE) }));
    expect(line(view.container)).toBe('☁ 上海下雨了，记得提醒TA带伞。');
    view.setClock(NOW + 2 * MINUTE);
    view.update(snap({ peerPlace: shared('shanghai', 61, 21, 59 * MINUTE) }));
    expect(line(view.container)).toBe(FALLBACK);
  });

  it('a reading that grows too old while no snapshot comes leaves the line at its hour', () => {
    const { waiting, timers } = fakeTimers();
    let clock = NOW;
    const props = { send: () => undefined, profileName: 'default', deps: {} as PanelDeps, now: () => clock, timers };
    const view = render(<WeatherBox snapshot={snap({ peerPlace: shared('shanghai', 61, 21, 59 * MINUTE) })} {...props} />);
    expect(line(view.container)).toBe('☁ 上海下雨了，记得提醒TA带伞。');
    expect(waiting.map((w) => w.ms)).toEqual([MINUTE + 1]);
    clock = NOW + MINUTE + 1;
    act(() => waiting[0].fn());
    expect(line(view.container)).toBe(FALLBACK);
    expect(waiting).toHaveLength(1); // nothing left to wait for
  });

  it.each<[string, Place | undefined]>([
    ['no place', undefined],
    ['a place without sharing', { ...shared('shanghai', 61, 21), weather: false }],
    ['a reading already too old', shared('shanghai', 61, 21, 2 * 60 * MINUTE)],
  ])('%s sets no timer', (_, peerPlace) => {
    const { waiting, timers } = fakeTimers();
    render(<WeatherBox snapshot={snap({ peerPlace })} send={() => undefined} profileName="default" deps={{} as PanelDeps} now={() => NOW} timers={timers} />);
    expect(waiting).toEqual([]);
  });

  it('ignores my own place', () => {
    const { container } = setup(snap({ place: shared('beijing', 0, 10) }));
    expect(line(container)).toBe(FALLBACK);
  });
});

describe('my city', () => {
  it('sits in a closed fold with its note, the 62 cities in table order after "不分享"', () => {
    const { container } = setup(snap());
    expect(container.firstElementChild!.classList.contains('weather-whisper')).toBe(true);
    const fold = container.querySelector('details')!;
    expect(fold.open).toBe(false);
    expect(fold.querySelector('summary')!.textContent).toBe('让小家伙知道我的城市天气');
    expect(screen.getByText('手动选择城市，自愿分享；不读取定位，不展示距离。').classList.contains('muted')).toBe(true);
    const options = [...citySelect().options];
    expect(options.length).toBe(63);
    expect([options[0].value, options[0].textContent]).toEqual(['', '不分享']);
    expect(options.slice(1).map((o) => [o.value, o.textContent])).toEqual(cities.map((c) => [c.id, c.name]));
    expect(options[1].textContent).toBe('北京');
    expect(options[62].textContent).toBe('奥克兰');
  });

  it.each<[string, Place | undefined, string, boolean]>([
    ['no stored place', undefined, '', false],
    ['a stored city with sharing', shared('hangzhou', 2, 23), 'hangzhou', true],
    ['a stored city without sharing', { cityId: 'tokyo', weather: false, distance: false }, 'tokyo', false],
    ['a stored place without city', { cityId: null, weather: false, distance: false }, '', false],
    ['a stored id the table lacks', { cityId: 'atlantis', weather: true, distance: false }, 'atlantis', true],
  ])('starts from %s', (_, place, city, share) => {
    setup(snap({ place }));
    expect(citySelect().value).toBe(city);
    expect(shareBox().checked).toBe(share);
    expect(shareBox().disabled).toBe(city === '');
  });

  it('a stored city the table lacks is kept as it is: listed, and saved unchanged unless another is chosen', () => {
    const { sent } = setup(snap({ place: { cityId: 'atlantis', weather: true, distance: false } }));
    const options = [...citySelect().options];
    expect(options.length).toBe(64);
    expect([options[1].value, options[1].textContent]).toEqual(['atlantis', '已保存的城市（atlantis）']);
    fireEvent.click(save());
    chooseCity('beijing');
    fireEvent.click(save());
    chooseCity('atlantis');
    fireEvent.click(save());
    chooseCity('');
    fireEvent.click(save());
    expect(sent.map((m) => (m.op === 'place.set' ? m.place : m))).toEqual([
      { cityId: 'atlantis', weather: true, distance: false },
      { cityId: 'beijing', weather: true, distance: false },
      { cityId: 'atlantis', weather: true, distance: false },
      { cityId: null, weather: false, distance: false },
    ]);
  });

  it('a city with the box ticked shares its weather', () => {
    const { sent } = setup(snap());
    expect(shareBox().disabled).toBe(true);
    chooseCity('chengdu');
    expect(shareBox().disabled).toBe(false);
    fireEvent.click(shareBox());
    fireEvent.click(save());
    expect(sent).toEqual([{ op: 'place.set', place: { cityId: 'chengdu', weather: true, distance: false } }]);
  });

  it('a city without the tick is sent without weather', () => {
    const { sent } = setup(snap());
    chooseCity('seoul');
    fireEvent.click(save());
    expect(sent).toEqual([{ op: 'place.set', place: { cityId: 'seoul', weather: false, distance: false } }]);
  });

  it('"不分享" after a ticked city locks the box and sends no city and no weather, whatever it shows', () => {
    const { sent } = setup(snap());
    chooseCity('paris');
    fireEvent.click(shareBox());
    chooseCity('');
    expect(shareBox().disabled).toBe(true);
    expect(shareBox().checked).toBe(true);
    fireEvent.click(save());
    expect(sent).toEqual([{ op: 'place.set', place: { cityId: null, weather: false, distance: false } }]);
  });

  it('unticking a stored share sends the city without weather', () => {
    const { sent } = setup(snap({ place: shared('hangzhou', 2, 23) }));
    fireEvent.click(shareBox());
    fireEvent.click(save());
    expect(sent).toEqual([{ op: 'place.set', place: { cityId: 'hangzhou', weather: false, distance: false } }]);
  });

  it('while not connected the save button is disabled; the list and the box still work', () => {
    const { sent } = setup(snap({ connected: false }));
    chooseCity('london');
    fireEvent.click(shareBox());
    expect(citySelect().value).toBe('london');
    expect(shareBox().checked).toBe(true);
    expect(save().disabled).toBe(true);
    fireEvent.click(save());
    expect(sent).toEqual([]);
  });
});

describe('the stored place and the unsaved choice', () => {
  it('a snapshot that leaves the stored city and flag alone keeps the unsaved choice', () => {
    const view = setup(snap({ place: shared('hangzhou', 2, 23) }));
    chooseCity('wuhan');
    fireEvent.click(shareBox());
    view.update(snap({ place: shared('hangzhou', 3, 25), peerPlace: shared('shanghai', 0, 20), notice: '互动已发送' }));
    expect(citySelect().value).toBe('wuhan');
    expect(shareBox().checked).toBe(false);
  });

  it('a saved change sets the choice from the stored place', () => {
    const view = setup(snap());
    chooseCity('xiamen');
    fireEvent.click(shareBox());
    chooseCity('fuzhou');
    view.update(snap({ place: { cityId: 'xiamen', weather: true, distance: false } }));
    expect(citySelect().value).toBe('xiamen');
    expect(shareBox().checked).toBe(true);
  });

  it('a change of the sharing flag alone resets the choice too', () => {
    const view = setup(snap({ place: { cityId: 'xiamen', weather: false, distance: false } }));
    chooseCity('fuzhou');
    view.update(snap({ place: { cityId: 'xiamen', weather: true, distance: false } }));
    expect(citySelect().value).toBe('xiamen');
    expect(shareBox().checked).toBe(true);
  });

  it('a cleared place clears the choice, and a later edit survives unrelated snapshots', () => {
    const view = setup(snap({ place: shared('hangzhou', 2, 23) }));
    view.update(snap({ place: undefined }));
    expect(citySelect().value).toBe('');
    expect(shareBox().checked).toBe(false);
    chooseCity('macau');
    view.update(snap({ place: undefined, notice: '已停止分享城市' }));
    expect(citySelect().value).toBe('macau');
  });

  it('going back to an earlier stored place does not bring back an old unsaved choice', () => {
    const view = setup(snap({ place: { cityId: 'xiamen', weather: false, distance: false } }));
    chooseCity('fuzhou');
    view.update(snap({ place: { cityId: 'nanjing', weather: false, distance: false } }));
    view.update(snap({ place: { cityId: 'xiamen', weather: false, distance: false } }));
    expect(citySelect().value).toBe('xiamen');
  });

  it.each<[string, Place['weatherStatus'], boolean]>([
    ['unavailable', 'unavailable', true],
    ['ready', 'ready', false],
    ['absent', undefined, false],
  ])('the stored weather %s shows the update note: %s', (_, weatherStatus, shown) => {
    setup(snap({ place: { cityId: 'hangzhou', weather: true, distance: false, weatherStatus } }));
    expect(screen.queryByText('天气暂时未更新，可稍后再试。') !== null).toBe(shown);
  });
});
