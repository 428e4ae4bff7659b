import { act, cleanup, fireEvent, render, screen } from '@testing-library/preact';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import type { ControlMessage } from '../control-sender';
import type { PanelDeps } from '../panel/deps';
import type { StoredDay } from '../relay/records';
import { initialSnapshot } from '../relay/snapshot';
import type { Snapshot } from '../relay/snapshot';
import type { Timers } from '../characters/timers';
import { DaysSection, TODAY_REFRESH_MS } from './DaysSection';

const PEER = 'peer-1';
const ME = 'me-1';
const ID_A = '11111111-1111-4111-8111-111111111111';
const ID_B = '22222222-2222-4222-8222-222222222222';
const ID_C = '33333333-3333-4333-8333-333333333333';

const snap = (extra: Partial<Snapshot> = {}): Snapshot => ({
  ...initialSnapshot('https://r.example'),
  connected: true,
  paired: { id: 'pair-1', peerId: PEER },
  days: [],
  ...extra,
});

const day = (extra: Partial<StoredDay> = {}): StoredDay => ({
  id: ID_A,
  title: '第一次见面',
  date: '2025-06-01',
  kind: 'anniversary',
  annual: false,
  remind: 3,
  accepted: true,
  creator: ME,
  ...extra,
});

/** Noon, local time, so that the machine's zone never moves the day. */
const at = (date: string, time = '12:00:00') => new Date(`${date}T${time}`).getTime();

function setup(snapshot: Snapshot, options: { today?: string; handOver?: () => Promise<void>; timers?: Timers } = {}) {
  const sent: ControlMessage[] = [];
  const handed: ControlMessage[] = [];
  let clock = at(options.today ?? '2025-06-01');
  const deps = {
    send: (message: ControlMessage) => {
      handed.push(message);
      return options.handOver ? options.handOver() : Promise.resolve();
    },
  } as unknown as PanelDeps;
  const props = {
    send: (m: ControlMessage) => void sent.push(m),
    profileName: 'default',
    deps,
    now: () => clock,
    timers: options.timers,
  };
  const view = render(<DaysSection snapshot={snapshot} {...props} />);
  return {
    ...view,
    sent,
    handed,
    setClock: (ms: number) => {
      clock = ms;
    },
    update: (next: Snapshot) => view.rerender(<DaysSection snapshot={next} {...props} />),
  };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const rows = (c: Element) => [...c.querySelectorAll('.day-list > li')] as HTMLElement[];
const countdowns = (c: Element) => [...c.querySelectorAll('.day-countdown')].map((e) => e.textContent);
const reminders = (c: Element) => [...c.querySelectorAll('.day-reminder')].map((e) => e.textContent);
const field = (name: string) => screen.getByLabelText(name) as HTMLInputElement & HTMLSelectElement;

function openForm() {
  fireEvent.click(button('添加日子'));
}
function type(name: string, value: string) {
  const input = field(name);
  input.value = value;
  fireEvent.input(input);
}
function choose(name: string, value: string) {
  const select = field(name);
  select.value = value;
  fireEvent.change(select);
}

afterEach(() => {
  cleanup();
  vi.useRealTimers();
});

describe('the section', () => {
  it('is the card with the id "days" and its heading', () => {
    const { container } = setup(snap());
    const section = container.querySelector('section')!;
    expect(section.id).toBe('days');
    expect([...section.classList]).toEqual(['card', 'together-days']);
    expect(section.querySelector('h2')!.textContent).toBe('我们的小日子');
  });

  it('while the list is empty says so, and while not paired asks for pairing', () => {
    const { update } = setup(snap());
    expect(screen.getByText('在一起的每一天，都值得记住。添加后，对方确认即可共同展示。')).toBeTruthy();
    expect(screen.queryByText('配对后，一起记下纪念日、生日和见面时间。')).toBeNull();
    update(snap({ paired: undefined, days: undefined }));
    expect(screen.getByText('配对后，一起记下纪念日、生日和见面时间。')).toBeTruthy();
    expect(screen.getByText('在一起的每一天，都值得记住。添加后，对方确认即可共同展示。')).toBeTruthy();
  });

  it('lists the days in the order of the snapshot, not by date', () => {
    const days = [
      day({ id: ID_A, title: '晚', date: '2025-12-01' }),
      day({ id: ID_B, title: '早', date: '2025-06-02' }),
      day({ id: ID_C, title: '中', date: '2025-08-01' }),
    ];
    const { container } = setup(snap({ days }));
    expect(rows(container).map((r) => r.querySelector('strong')!.textContent)).toEqual(['晚', '早', '中']);
    expect(screen.queryByText('在一起的每一天，都值得记住。添加后，对方确认即可共同展示。')).toBeNull();
  });
});

describe('rows', () => {
  it("the partner's open proposal: waiting line, confirm button and note, no remove", () => {
    const { container, sent } = setup(snap({ days: [day({ accepted: false, creator: PEER, kind: 'meet' })] }));
    const [row] = rows(container);
    expect([...row.classList]).toEqual(['shared-day', 'pending-day']);
    expect(row.querySelector('.day-symbol')!.textContent).toBe('♡');
    expect(countdowns(container)).toEqual(['等待双方确认']);
    expect(row.querySelector('small')!.textContent).toBe('2025-06-01 · 下次见面');
    expect(screen.getByText('不想添加可先不确认')).toBeTruthy();
    expect(screen.queryByRole('button', { name: '移除第一次见面' })).toBeNull();
    fireEvent.click(button('确认共享'));
    expect(sent).toEqual([{ op: 'day.accept', id: ID_A }]);
  });

  it('my own open proposal: waiting line and remove, which withdraws it', () => {
    const { container, sent } = setup(snap({ days: [day({ accepted: false, creator: ME })] }));
    expect(countdowns(container)).toEqual(['等待双方确认']);
    expect(screen.queryByRole('button', { name: '确认共享' })).toBeNull();
    const remove = button('移除第一次见面');
    expect(remove.textContent).toBe('移除');
    fireEvent.click(remove);
    expect(sent).toEqual([{ op: 'day.remove', id: ID_A }]);
  });

  it.each([ME, PEER])('an accepted day proposed by %s counts down and can be removed', (creator) => {
    const { container, sent } = setup(
      snap({ days: [day({ creator, title: '生日', kind: 'birthday', annual: true, date: '1996-06-11' })] }),
    );
    const [row] = rows(container);
    expect([...row.classList]).toEqual(['shared-day']);
    expect(row.querySelector('.day-symbol')!.textContent).toBe('♧');
    expect(countdowns(container)).toEqual(['还有 10 天']);
    expect(row.querySelector('small')!.textContent).toBe('1996-06-11 · 生日 · 每年重复');
    fireEvent.click(button('移除生日'));
    expect(sent).toEqual([{ op: 'day.remove', id: ID_A }]);
  });

  it('while not connected every list button is disabled and sends nothing', () => {
    const days = [day({ id: ID_A, accepted: false, creator: PEER }), day({ id: ID_B, title: '纪念' })];
    const { sent } = setup(snap({ connected: false, days }));
    expect(button('确认共享').disabled).toBe(true);
    expect(button('移除纪念').disabled).toBe(true);
    fireEvent.click(button('确认共享'));
    fireEvent.click(button('移除纪念'));
    expect(sent).toEqual([]);
  });
});

describe('countdowns', () => {
  it.each<[string, Partial<StoredDay>, string]>([
    ['2025-02-28', { kind: 'birthday', annual: true, date: '2000-02-29' }, '就是今天'],
    ['2025-03-01', { kind: 'birthday', annual: true, date: '2000-02-29' }, '还有 364 天'],
    ['2027-03-01', { kind: 'birthday', annual: true, date: '2000-02-29' }, '还有 365 天'],
    ['2024-02-28', { kind: 'birthday', annual: true, date: '2000-02-29' }, '还有 1 天'],
    ['2024-02-29', { kind: 'birthday', annual: true, date: '2000-02-29' }, '就是今天'],
    ['2024-12-31', { kind: 'anniversary', annual: true, date: '1999-12-31' }, '就是今天'],
    ['2025-01-01', { kind: 'anniversary', annual: true, date: '1999-12-31' }, '还有 364 天'],
    ['2024-12-31', { kind: 'anniversary', annual: true, date: '2000-01-01' }, '还有 1 天'],
    ['2025-01-01', { kind: 'meet', date: '2024-12-31' }, '已经过去 1 天'],
    ['2024-12-31', { kind: 'meet', date: '2025-01-01' }, '还有 1 天'],
    ['2025-01-01', { kind: 'together', date: '2025-01-01' }, '在一起第 1 天'],
    ['2025-01-01', { kind: 'together', date: '2024-09-24' }, '在一起第 100 天'],
    ['2024-12-31', { kind: 'together', date: '2025-01-01' }, '还有 1 天开始我们的故事'],
  ])('on %s a day %o reads %s', (today, extra, text) => {
    const { container } = setup(snap({ days: [day(extra)] }), { today });
    expect(countdowns(container)).toEqual([text]);
  });

  it('move on after local midnight within a minute, without a new snapshot, and stop with the section', () => {
    vi.useFakeTimers();
    const days = [day({ kind: 'meet', date: '2025-06-02', remind: 0 })];
    const view = setup(snap({ days }), { today: '2025-06-01' });
    view.setClock(at('2025-06-01', '23:59:30'));
    act(() => void vi.advanceTimersByTime(59_000));
    expect(countdowns(view.container)).toEqual(['还有 1 天']);
    expect(reminders(view.container)).toEqual([]);
    view.setClock(at('2025-06-02', '00:00:05'));
    act(() => void vi.advanceTimersByTime(1_000));
    expect(countdowns(view.container)).toEqual(['就是今天']);
    expect(reminders(view.container)).toEqual(['♡ 第一次见面 · 就是今天']);
    expect(vi.getTimerCount()).toBe(1);
    view.unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  it('move on by the timers the section is given, and stop them with the section', () => {
    const ticks = new Map<number, () => void>();
    const refused = () => {
      throw new Error('the days section needs only its interval');
    };
    const timers: Timers = {
      setTimeout: refused,
      clearTimeout: refused,
      setInterval: (fn, ms) => {
        expect(ms).toBe(TODAY_REFRESH_MS);
        ticks.set(ticks.size + 1, fn);
        return ticks.size;
      },
      clearInterval: (handle) => void ticks.delete(handle as number),
    };
    const days = [day({ kind: 'meet', date: '2025-06-02', remind: 0 })];
    const view = setup(snap({ days }), { today: '2025-06-01', timers });
    expect([...ticks.keys()]).toEqual([1]);
    view.setClock(at('2025-06-02', '00:00:05'));
    act(() => ticks.get(1)!());
    expect(countdowns(view.container)).toEqual(['就是今天']);
    view.update(snap({ days }));
    expect([...ticks.keys()]).toEqual([1]);
    view.unmount();
    expect(ticks.size).toBe(0);
  });
});

describe('reminders', () => {
  it('show accepted near days in list order, never a together day or a pending one', () => {
    const days = [
      day({ id: ID_A, title: '见面', kind: 'meet', date: '2025-06-08', remind: 7 }),
      day({ id: ID_B, title: '在一起', kind: 'together', date: '2025-06-01', remind: 7 }),
      day({ id: ID_C, title: '待定', kind: 'meet', date: '2025-06-02', remind: 7, accepted: false, creator: PEER }),
      day({ id: '44444444-4444-4444-8444-444444444444', title: '生日', kind: 'birthday', annual: true, date: '1990-06-01', remind: 0 }),
      day({ id: '55555555-5555-4555-8555-555555555555', title: '远', kind: 'anniversary', date: '2025-06-09', remind: 7 }),
    ];
    const { container } = setup(snap({ days }));
    expect(reminders(container)).toEqual(['♡ 见面 · 还有 7 天', '♡ 生日 · 就是今天']);
    expect([...container.querySelectorAll('.day-reminder bdi')].map((b) => b.textContent)).toEqual(['见面', '生日']);
  });

  it.each([
    ['2025-05-31', []],
    ['2025-06-01', ['♡ 见面 · 就是今天']],
    ['2025-06-02', []],
  ])('a day reminded only on the day itself, on %s: %o', (today, shown) => {
    const { container } = setup(snap({ days: [day({ title: '见面', kind: 'meet', remind: 0 })] }), { today });
    expect(reminders(container)).toEqual(shown);
  });
});

describe('the form', () => {
  it('opens and closes with the heading button and keeps its fields meanwhile', () => {
    const { container } = setup(snap());
    expect(container.querySelector('.day-form')).toBeNull();
    openForm();
    expect(button('收起')).toBeTruthy();
    type('日子名称', '旅行');
    choose('日子类型', 'meet');
    fireEvent.click(button('收起'));
    expect(container.querySelector('.day-form')).toBeNull();
    openForm();
    expect(field('日子名称').value).toBe('旅行');
    expect(field('日子类型').value).toBe('meet');
  });

  it('starts with today, an anniversary, yearly, three days ahead', () => {
    setup(snap(), { today: '2025-03-04' });
    openForm();
    const title = field('日子名称');
    expect(title.value).toBe('');
    expect(title.maxLength).toBe(24);
    expect(title.placeholder).toBe('例如：第一次见面的日子');
    const date = field('日子日期');
    expect(date.type).toBe('date');
    expect([date.value, date.min, date.max]).toEqual(['2025-03-04', '1900-01-01', '2199-12-31']);
    const kinds = field('日子类型');
    expect([...kinds.options].map((o) => `${o.value}:${o.textContent}`)).toEqual([
      'together:在一起',
      'meet:下次见面',
      'birthday:生日',
      'anniversary:纪念日',
    ]);
    expect(kinds.value).toBe('anniversary');
    const remind = field('提前提醒');
    expect([...remind.options].map((o) => `${o.value}:${o.textContent}`)).toEqual(['0:当天', '1:1 天', '3:3 天', '7:7 天']);
    expect(remind.value).toBe('3');
    const annual = screen.getByRole('checkbox', { name: '每年重复' }) as HTMLInputElement;
    expect([annual.checked, annual.disabled]).toEqual([true, false]);
    expect(annual.closest('label')!.classList.contains('annual-check')).toBe(true);
    expect(screen.getByText('提醒在应用中显示；2 月 29 日在非闰年按 2 月 28 日提醒。共享上限 20 个。')).toBeTruthy();
  });

  it('a meeting unticks and locks yearly; a birthday ticks it again', () => {
    setup(snap());
    openForm();
    const annual = () => screen.getByRole('checkbox', { name: '每年重复' }) as HTMLInputElement;
    choose('日子类型', 'meet');
    expect([annual().checked, annual().disabled]).toEqual([false, true]);
    choose('日子类型', 'birthday');
    expect([annual().checked, annual().disabled]).toEqual([true, false]);
    fireEvent.click(annual());
    expect(annual().checked).toBe(false);
    choose('日子类型', 'together');
    expect([annual().checked, annual().disabled]).toEqual([false, true]);
  });

  it.each<[string, Partial<Snapshot>, string]>([
    ['a title of spaces', {}, '   '],
    ['not connected', { connected: false }, '旅行'],
    ['not paired', { paired: undefined }, '旅行'],
  ])('the submit button is disabled with %s', (_, extra, title) => {
    const { handed } = setup(snap(extra));
    openForm();
    type('日子名称', title);
    const submit = button('邀请对方共同记住');
    expect(submit.disabled).toBe(true);
    fireEvent.submit(submit.closest('form')!);
    expect(handed).toEqual([]);
  });

  it('sends the checked day with its title trimmed, and stays open with its fields', () => {
    const { handed, sent } = setup(snap());
    openForm();
    type('日子名称', '  下次旅行  ');
    choose('日子类型', 'meet');
    type('日子日期', '2025-10-01');
    choose('提前提醒', '7');
    fireEvent.click(button('邀请对方共同记住'));
    expect(handed).toEqual([
      { op: 'day.add', day: { title: '下次旅行', date: '2025-10-01', kind: 'meet', annual: false, remind: 7 } },
    ]);
    expect(sent).toEqual([]);
    expect(field('日子名称').value).toBe('  下次旅行  ');
    expect(field('日子日期').value).toBe('2025-10-01');
  });

  it('an emptied date gives the form error and sends nothing; a good submit clears it', () => {
    const { handed } = setup(snap());
    openForm();
    type('日子名称', '纪念');
    type('日子日期', '');
    fireEvent.click(button('邀请对方共同记住'));
    expect(screen.getByRole('alert').textContent).toBe('请填写名称和有效日期');
    expect(handed).toEqual([]);
    type('日子日期', '2024-02-29');
    fireEvent.click(button('邀请对方共同记住'));
    expect(screen.queryByRole('alert')).toBeNull();
    expect(handed).toEqual([
      { op: 'day.add', day: { title: '纪念', date: '2024-02-29', kind: 'anniversary', annual: true, remind: 3 } },
    ]);
  });

  it('a date outside 1900 to 2199 is refused', () => {
    const { handed } = setup(snap());
    openForm();
    type('日子名称', '纪念');
    type('日子日期', '1899-12-31');
    fireEvent.click(button('邀请对方共同记住'));
    expect(screen.getByRole('alert').textContent).toBe('请填写名称和有效日期');
    expect(handed).toEqual([]);
  });
});

describe('busy', () => {
  const submitted = async (handOver?: () => Promise<void>) => {
    const view = setup(snap(), { handOver });
    openForm();
    type('日子名称', '纪念');
    await act(async () => {
      fireEvent.click(button('邀请对方共同记住'));
    });
    return view;
  };
  const submitButton = () => screen.getByRole('button', { name: /邀请对方共同记住|正在添加…/ }) as HTMLButtonElement;

  beforeEach(() => cleanup());

  it('holds the button from the submit until a snapshot brings a day list', async () => {
    const view = await submitted();
    expect([submitButton().textContent, submitButton().disabled]).toEqual(['正在添加…', true]);
    view.update(snap({ days: undefined }));
    expect(submitButton().textContent).toBe('正在添加…');
    view.update(snap({ days: [day()] }));
    expect([submitButton().textContent, submitButton().disabled]).toEqual(['邀请对方共同记住', false]);
  });

  it('ends with a snapshot that brings an error text', async () => {
    const view = await submitted();
    view.update(snap({ days: undefined, error: '请先配对' }));
    expect(submitButton().textContent).toBe('邀请对方共同记住');
  });

  it('a second refusal with the same text ends the wait as well', async () => {
    const refused = snap({ error: '请先配对' });
    const view = setup(refused);
    openForm();
    type('日子名称', '纪念');
    await act(async () => {
      fireEvent.click(button('邀请对方共同记住'));
    });
    expect(submitButton().textContent).toBe('正在添加…');
    view.update({ ...refused });
    expect([submitButton().textContent, submitButton().disabled]).toEqual(['邀请对方共同记住', false]);
  });

  it('ends at once when the message cannot be handed over', async () => {
    const view = await submitted(() => Promise.reject(new Error('无权限')));
    expect(view.handed.length).toBe(1);
    expect([submitButton().textContent, submitButton().disabled]).toEqual(['邀请对方共同记住', false]);
  });

  it('ends at once when the sender throws before handing over', async () => {
    await submitted(() => {
      throw new Error('gone');
    });
    expect(submitButton().textContent).toBe('邀请对方共同记住');
  });
});
