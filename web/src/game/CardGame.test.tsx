import { act, cleanup, fireEvent, render, screen, within } from '@testing-library/preact';
import { afterEach, describe, expect, it } from 'vitest';
import type { ControlMessage } from '../control-sender';
import { fakeShell } from '../panel/shell.fixture';
import { defaultProfile } from '../relay/record-rules';
import type { Game, GameRound } from '../relay/room-records';
import { initialSnapshot, type Snapshot } from '../relay/snapshot';
import { CardGame, type CardGameProps } from './CardGame';
import { GAME_ID, game } from './game.fixture';

afterEach(cleanup);

const revealed = (question: string, mine: number, peer: number): GameRound => ({
  question,
  ownChoice: mine,
  peerAnswered: true,
  revealed: { mine, peer, match: mine === peer },
});

function snapshotWith(g: Game | undefined, fields: Partial<Snapshot> = {}): Snapshot {
  return {
    ...initialSnapshot('https://relay.example'),
    connected: true,
    paired: { id: 'pair', peerId: 'peer' },
    profile: { ...defaultProfile(), avatar: 'cool-cat' },
    peerProfile: defaultProfile(),
    game: g,
    ...fields,
  };
}

function setup(snapshot: Snapshot, send?: CardGameProps['send']) {
  const sent: ControlMessage[] = [];
  const { deps } = fakeShell();
  const props = (s: Snapshot): CardGameProps => ({
    snapshot: s,
    send: send ?? ((m) => void sent.push(m)),
    profileName: 'default',
    deps,
  });
  const view = render(<CardGame {...props(snapshot)} />);
  return { sent, container: view.container, update: (s: Snapshot) => view.rerender(<CardGame {...props(s)} />) };
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;
const buttons = () => screen.queryAllByRole('button') as HTMLButtonElement[];
const labels = () => buttons().map((b) => b.textContent);
const option = (text: string) => button(text);

describe('starting a game', () => {
  it('with no game offers an invitation and sends game.create', () => {
    const { sent, container } = setup(snapshotWith(undefined));
    expect(container.querySelector('section#games.card.match-game')).not.toBeNull();
    expect(screen.getByRole('heading', { name: '一起玩 · 默契翻牌' })).toBeTruthy();
    expect(labels()).toEqual(['邀请对方一起玩']);
    fireEvent.click(button('邀请对方一起玩'));
    expect(sent).toEqual([{ op: 'game.create' }]);
  });

  it('is busy after a send until a snapshot brings a game', () => {
    const { update } = setup(snapshotWith(undefined));
    fireEvent.click(button('邀请对方一起玩'));
    expect(button('邀请对方一起玩').disabled).toBe(true);
    // A snapshot without a game and with the same error text changes nothing.
    update(snapshotWith(undefined, { notice: '已邀请对方玩一局默契翻牌' }));
    expect(button('邀请对方一起玩').disabled).toBe(true);
    update(snapshotWith(game({ phase: 'invited' })));
    expect(button('收回邀请').disabled).toBe(false);
  });

  it('a refusal clears busy through the changed error text', () => {
    const { update } = setup(snapshotWith(undefined));
    fireEvent.click(button('邀请对方一起玩'));
    update(snapshotWith(undefined, { error: '请先完成配对' }));
    expect(button('邀请对方一起玩').disabled).toBe(false);
  });

  it('a second refusal with the same text brings the buttons back as well', () => {
    const refused = snapshotWith(undefined, { error: '请先完成配对' });
    const { update } = setup(refused);
    fireEvent.click(button('邀请对方一起玩'));
    expect(button('邀请对方一起玩').disabled).toBe(true);
    update({ ...refused });
    expect(button('邀请对方一起玩').disabled).toBe(false);
    // As the manager page publishes it: the texts cleared when it takes the message, then the refusal.
    fireEvent.click(button('邀请对方一起玩'));
    update(snapshotWith(undefined));
    expect(button('邀请对方一起玩').disabled).toBe(true);
    update({ ...refused });
    expect(button('邀请对方一起玩').disabled).toBe(false);
  });

  it('a snapshot with the same game keeps the wait; a changed one ends it', () => {
    const invited = snapshotWith(game({ phase: 'invited', isCreator: true }));
    const { update } = setup(invited);
    fireEvent.click(button('收回邀请'));
    update({ ...invited, game: game({ phase: 'invited', isCreator: true }), notice: 'x' });
    expect(button('收回邀请').disabled).toBe(true);
    update(snapshotWith(game({ phase: 'cancelled', isCreator: true })));
    expect(button('再邀请一局').disabled).toBe(false);
  });

  it.each([
    ['rejects', () => Promise.reject(new Error('relay refused'))],
    ['throws', () => {
      throw new Error('no bridge');
    }],
  ])('a hand-off that %s clears busy', async (_, send) => {
    setup(snapshotWith(undefined), send);
    fireEvent.click(button('邀请对方一起玩'));
    await act(async () => {
      await Promise.resolve();
    });
    expect(button('邀请对方一起玩').disabled).toBe(false);
  });

  it('a hand-off still pending keeps the buttons disabled', async () => {
    setup(snapshotWith(undefined), () => new Promise<void>(() => {}));
    fireEvent.click(button('邀请对方一起玩'));
    await act(async () => {
      await Promise.resolve();
    });
    expect(button('邀请对方一起玩').disabled).toBe(true);
  });
});

describe('the invitation', () => {
  it('the creator sees only "收回邀请", which sends game.cancel', () => {
    const { sent, container } = setup(snapshotWith(game({ phase: 'invited', isCreator: true })));
    const box = container.querySelector('.game-invitation') as HTMLElement;
    expect(within(box).getByRole('heading').textContent).toBe('邀请已经送出，等你一起翻牌');
    expect(within(box).getByText('不必同时在线，有空再来。邀请和本局进度保留 24 小时。')).toBeTruthy();
    expect(labels()).toEqual(['收回邀请']);
    fireEvent.click(button('收回邀请'));
    expect(sent).toEqual([{ op: 'game.cancel', id: GAME_ID }]);
  });

  it.each([
    ['一起玩', true],
    ['这次先不了', false],
  ])('the invited partner answers with "%s"', (label, accept) => {
    const { sent, container } = setup(snapshotWith(game({ phase: 'invited', isCreator: false })));
    expect(within(container.querySelector('.game-invitation') as HTMLElement).getByRole('heading').textContent).toBe('对方邀你玩一局默契翻牌');
    expect(labels()).toEqual(['一起玩', '这次先不了']);
    fireEvent.click(button(label));
    expect(sent).toEqual([{ op: 'game.respond', id: GAME_ID, accept }]);
  });

  it('the pair row shows both characters with a heart between them', () => {
    const { container } = setup(snapshotWith(game({ phase: 'invited' })));
    const row = container.querySelector('.game-invitation .game-pets') as HTMLElement;
    expect([...row.children].map((e) => e.getAttribute('aria-label') ?? e.textContent)).toEqual([
      'B 高冷猫系小分身 · idle',
      '♡',
      '原创云朵小分身 · idle',
    ]);
  });
});

describe('a round', () => {
  it('shows the progress, the question and four options; a pick sends nothing', () => {
    const { sent, container } = setup(snapshotWith(game({ round: 1, rounds: [revealed('weekend', 0, 0), { question: 'comfort', peerAnswered: false }, { question: 'trip', peerAnswered: false }] })));
    const progress = screen.getByRole('list', { name: '第 2 题，共 3 题' });
    expect([...progress.children].map((li) => [li.textContent, li.className])).toEqual([
      ['1', 'done'],
      ['2', 'current'],
      ['3', ''],
    ]);
    const box = container.querySelector('.game-question') as HTMLElement;
    expect(within(box).getByRole('heading').textContent).toBe('累了一天，最想收到哪种关心？');
    expect(screen.getByText('提交前可以改选；提交后锁定答案。')).toBeTruthy();
    expect(button('选好了，等你翻牌').disabled).toBe(true);
    fireEvent.click(option('听我碎碎念'));
    expect(option('听我碎碎念').className).toBe('selected');
    expect(option('听我碎碎念').getAttribute('aria-pressed')).toBe('true');
    expect(option('一个抱抱').getAttribute('aria-pressed')).toBe('false');
    fireEvent.click(option('一个抱抱'));
    expect(option('听我碎碎念').className).toBe('');
    expect(sent).toEqual([]);
    fireEvent.click(button('选好了，等你翻牌'));
    expect(sent).toEqual([{ op: 'game.answer', id: GAME_ID, round: 1, choice: 0 }]);
  });

  it('keeps the pick through a snapshot of the same round and drops it in the next', () => {
    const first = game();
    const { update } = setup(snapshotWith(first));
    fireEvent.click(option('吃一顿好的'));
    update(snapshotWith(game({ rounds: [{ question: 'weekend', peerAnswered: true }, first.rounds[1], first.rounds[2]] })));
    expect(option('吃一顿好的').className).toBe('selected');
    expect(screen.getByText('对方已选好，你提交后就会一起揭晓。')).toBeTruthy();
    update(snapshotWith(game({ round: 1, rounds: [revealed('weekend', 2, 1), first.rounds[1], first.rounds[2]] })));
    expect(screen.queryAllByRole('button', { pressed: true })).toHaveLength(0);
    expect(screen.getAllByRole('button', { pressed: false })).toHaveLength(4);
    expect(button('选好了，等你翻牌').disabled).toBe(true);
  });

  it('a new game starts with nothing picked', () => {
    const { update } = setup(snapshotWith(game()));
    fireEvent.click(option('出门散步'));
    expect(option('出门散步').getAttribute('aria-pressed')).toBe('true');
    update(snapshotWith(game({ id: '11111111-2222-4333-8444-555555555555' })));
    expect(option('出门散步').getAttribute('aria-pressed')).toBe('false');
    expect(screen.queryAllByRole('button', { pressed: true })).toHaveLength(0);
  });

  it('after answering, the options lock on my answer and the waiting note shows', () => {
    const { update } = setup(snapshotWith(game()));
    fireEvent.click(option('出门散步'));
    fireEvent.click(button('选好了，等你翻牌'));
    update(snapshotWith(game({ rounds: [{ question: 'weekend', ownChoice: 1, peerAnswered: false }, game().rounds[1], game().rounds[2]] })));
    for (const text of ['宅家看电影', '出门散步', '吃一顿好的', '随便去哪都行']) expect(option(text).disabled).toBe(true);
    expect(option('出门散步').getAttribute('aria-pressed')).toBe('true');
    expect(screen.getByRole('status').textContent).toBe('✉ 你的答案已封好，等对方选完再揭晓。');
    expect(screen.getByRole('status').className).toBe('game-wait');
    expect(screen.queryByRole('button', { name: '选好了，等你翻牌' })).toBeNull();
    expect(button('结束这局').disabled).toBe(false);
  });

  it('"结束这局" sends game.cancel and everything waits for the outcome', () => {
    const { sent } = setup(snapshotWith(game()));
    fireEvent.click(button('结束这局'));
    expect(sent).toEqual([{ op: 'game.cancel', id: GAME_ID }]);
    for (const b of buttons()) expect([b.textContent, b.disabled]).toEqual([b.textContent, true]);
  });

  it('a current round whose question the table lacks shows no question box', () => {
    const { container } = setup(snapshotWith(game({ rounds: [{ question: 'unknown', peerAnswered: false }, game().rounds[1], game().rounds[2]] })));
    expect(container.querySelector('.game-question')).toBeNull();
    expect(labels()).toEqual([]);
  });
});

describe('reveals and results', () => {
  const reveals = (c: Element) =>
    [...c.querySelectorAll('.game-reveals article')].map((a) => [a.className, ...[...a.children].map((e) => e.textContent)]);

  it('shows each revealed round, marked when the answers match', () => {
    const { container } = setup(snapshotWith(game({ round: 2, matches: 1, rounds: [revealed('weekend', 0, 0), revealed('comfort', 1, 3), { question: 'trip', peerAnswered: true }] })));
    expect(reveals(container)).toEqual([
      ['revealed-card match', '♡ 一样的心意', '下次见面，最想一起做什么？', '我选：宅家看电影', '对方选：宅家看电影'],
      ['revealed-card', '两种小心思', '累了一天，最想收到哪种关心？', '我选：安静陪着', '对方选：一起吃点甜的'],
    ]);
  });

  it.each([
    [3, '小小的默契，被我们发现啦。'],
    [2, '不同答案也没关系，问问对方为什么选它吧。'],
    [0, '不同答案也没关系，问问对方为什么选它吧。'],
  ])('%i matches: %s', (matches, line) => {
    const { sent, container } = setup(snapshotWith(game({ phase: 'finished', round: 2, matches, rounds: [revealed('weekend', 0, 0), revealed('comfort', 1, 1), revealed('trip', 2, 2)] })));
    const result = container.querySelector('.game-result') as HTMLElement;
    expect(within(result).getByRole('heading').textContent).toBe(`这次有 ${matches} / 3 个相同的选择`);
    expect(within(result).getByText(line)).toBeTruthy();
    expect(result.querySelectorAll('.game-pets .pet-art')).toHaveLength(2);
    expect(container.querySelector('.game-question')).toBeNull();
    expect(container.querySelectorAll('.revealed-card')).toHaveLength(3);
    fireEvent.click(button('再邀请一局'));
    expect(sent).toEqual([{ op: 'game.create' }]);
  });

  it('a game cancelled in its second round still shows the first round', () => {
    const { container } = setup(snapshotWith(game({ phase: 'cancelled', round: 1, matches: 1, rounds: [revealed('weekend', 3, 3), { question: 'comfort', ownChoice: 2, peerAnswered: false }, { question: 'trip', peerAnswered: false }] })));
    expect(reveals(container)).toHaveLength(1);
    expect(screen.getByText('这局已结束，想玩时再开一局。')).toBeTruthy();
    expect(labels()).toEqual(['再邀请一局']);
    expect(container.querySelector('.game-question')).toBeNull();
  });

  it('a declined invitation shows its line and a new invitation', () => {
    setup(snapshotWith(game({ phase: 'declined' })));
    expect(screen.getByText('这次先不玩，换个时间再来。')).toBeTruthy();
    expect(labels()).toEqual(['再邀请一局']);
  });

  it('a revealed round whose question the table lacks is left out', () => {
    const { container } = setup(snapshotWith(game({ phase: 'finished', matches: 2, rounds: [revealed('weekend', 1, 1), revealed('gone', 0, 0), revealed('trip', 0, 2)] })));
    expect(reveals(container).map((r) => r[2])).toEqual(['下次见面，最想一起做什么？', '如果明天一起出发，会去哪里？']);
  });
});

describe('while not connected', () => {
  it.each([
    ['no game', undefined],
    ['an invitation to me', game({ phase: 'invited', isCreator: false })],
    ['my invitation', game({ phase: 'invited' })],
    ['a round', game()],
    ['a finished game', game({ phase: 'finished', matches: 3 })],
  ])('%s: every button is disabled', (_, g) => {
    setup(snapshotWith(g, { connected: false }));
    expect(buttons().length).toBeGreaterThan(0);
    for (const b of buttons()) expect([b.textContent, b.disabled]).toEqual([b.textContent, true]);
  });
});
