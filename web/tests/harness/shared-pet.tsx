// A small page that hosts the shared-pet section and the card game the way the room panel's
// pet tab does, with demo snapshots and a stand-in relay that answers a few messages.
import { render } from 'preact';
import { useEffect, useState } from 'preact/hooks';
import '../../src/styles/base.css';
import '../../src/room/room.css';
import type { ControlMessage } from '../../src/control-sender';
import { CardGame } from '../../src/game';
import type { PanelDeps } from '../../src/panel/deps';
import { defaultProfile } from '../../src/relay/record-rules';
import type { Profile } from '../../src/relay/records';
import type { Game, GameRound, PetPhoto, SharedPet } from '../../src/relay/room-records';
import { initialSnapshot, type Snapshot } from '../../src/relay/snapshot';
import { quietRoom } from '../../src/room/room.fixture';
import { SharedPetSection } from '../../src/shared-pet';

const HOUR = 3_600_000;
const now = Date.now();
const today = new Date(now + 8 * HOUR).toISOString().slice(0, 10);

const me: Profile = { ...defaultProfile(), nickname: '小云朵' };
const partner: Profile = { ...defaultProfile(), avatar: 'cool-cat', nickname: '阿猫', mood: 'happy' };

const photo = (id: string, daysAgo: number, fields: Partial<PetPhoto> = {}): PetPhoto => ({
  id,
  at: now - daysAgo * 24 * HOUR,
  name: '团团',
  kind: 'cat',
  decoration: 'collar',
  profiles: [{ ...me, mood: 'happy' }, partner],
  ...fields,
});

const pets: Record<string, SharedPet | undefined> = {
  none: undefined,
  'proposal-mine': { kind: 'dog', name: '豆豆', decoration: 'none', experience: 0, accepted: false, creator: 'me', care: {}, day: today },
  'proposal-peer': { kind: 'cat', name: '团团', decoration: 'none', experience: 0, accepted: false, creator: 'peer', care: {}, day: today },
  young: { kind: 'dog', name: '豆豆', decoration: 'none', experience: 3, accepted: true, creator: 'me', care: {}, day: today },
  grown: {
    kind: 'cat',
    name: '团团',
    decoration: 'scarf',
    experience: 22,
    accepted: true,
    creator: 'peer',
    care: { me: ['clean'], peer: ['feed', 'play'] },
    day: today,
    photos: [photo('p1', 3), photo('p2', 1, { decoration: 'scarf', profiles: [] }), photo('p3', 0, { decoration: 'scarf' })],
  },
};

const round = (question: string, fields: Partial<GameRound> = {}): GameRound => ({ question, peerAnswered: false, ...fields });
const shown = (question: string, mine: number, peer: number): GameRound => ({
  question,
  ownChoice: mine,
  peerAnswered: true,
  revealed: { mine, peer, match: mine === peer },
});
const game = (fields: Partial<Game>): Game => ({
  id: '7d3c1f2e-0a4b-4c5d-8e6f-7a8b9c0d1e2f',
  phase: 'playing',
  isCreator: true,
  at: now,
  expires: now + 24 * HOUR,
  round: 0,
  matches: 0,
  rounds: [round('weekend'), round('snack'), round('home')],
  ...fields,
});

const games: Record<string, Game | undefined> = {
  none: undefined,
  'invited-mine': game({ phase: 'invited' }),
  'invited-peer': game({ phase: 'invited', isCreator: false }),
  playing: game({ round: 1, matches: 1, rounds: [shown('weekend', 0, 0), round('snack', { peerAnswered: true }), round('home')] }),
  answered: game({ round: 1, matches: 1, rounds: [shown('weekend', 0, 0), round('snack', { ownChoice: 3 }), round('home')] }),
  finished: game({ phase: 'finished', round: 2, matches: 2, rounds: [shown('weekend', 0, 0), shown('snack', 3, 1), shown('home', 2, 2)] }),
  cancelled: game({ phase: 'cancelled', round: 1, matches: 0, rounds: [shown('weekend', 1, 2), round('snack'), round('home')] }),
};

type Scene = { pet?: string; game?: string; connected?: boolean; dnd?: boolean; peerAvatar?: 'cloud' | 'cool-cat' };

function snapshotFor(scene: Scene): Snapshot {
  return {
    ...initialSnapshot('https://relay.example'),
    connected: scene.connected ?? true,
    dnd: scene.dnd ?? false,
    paired: { id: 'pair', peerId: 'peer' },
    profile: me,
    peerProfile: { ...partner, avatar: scene.peerAvatar ?? 'cool-cat' },
    room: quietRoom({ pet: structuredClone(pets[scene.pet ?? 'none']) }),
    game: structuredClone(games[scene.game ?? 'none']),
  };
}

/** What the relay would do with a few messages, a moment later. */
function relayAnswer(snapshot: Snapshot, message: ControlMessage): Snapshot | null {
  const pet = snapshot.room?.pet;
  if (message.op === 'pet.care' && pet && typeof message.kind === 'string') {
    const kind = message.kind as 'feed' | 'play' | 'clean' | 'sleep';
    const care = { ...pet.care, me: [...(pet.care.me ?? []), kind] };
    const next = { ...pet, care, experience: pet.experience + 1, last: { kind, at: Date.now() } };
    return { ...snapshot, room: { ...snapshot.room!, pet: next } };
  }
  if (message.op === 'pet.decorate' && pet) {
    return { ...snapshot, room: { ...snapshot.room!, pet: { ...pet, decoration: message.decoration as SharedPet['decoration'] } } };
  }
  const g = snapshot.game;
  if (message.op === 'game.answer' && g && typeof message.choice === 'number') {
    // The partner already answered 1 in every round.
    const rounds = g.rounds.map((r, i) => (i === g.round ? shown(r.question, message.choice as number, 1) : r));
    const matched = message.choice === 1 ? 1 : 0;
    const last = g.round === g.rounds.length - 1;
    return { ...snapshot, game: { ...g, rounds, matches: g.matches + matched, round: last ? g.round : g.round + 1, phase: last ? 'finished' : 'playing' } };
  }
  return null;
}

const deps: PanelDeps = {
  insideShell: false,
  invoke: async () => null,
  listen: async () => () => {},
  send: async () => {},
  randomId: () => crypto.randomUUID(),
  search: '',
  startedAt: now,
  errorTarget: window,
  keysArrived: () => null,
};

declare global {
  interface Window {
    __sent: ControlMessage[];
    __scene: (scene: Scene) => void;
    /** Set false to keep the stand-in relay from answering. */
    __answer: boolean;
  }
}

function Harness({ initial }: { initial: Scene }) {
  const [snapshot, setSnapshot] = useState(() => snapshotFor(initial));
  useEffect(() => {
    window.__scene = (scene) => setSnapshot(snapshotFor(scene));
  }, []);
  const send = (message: ControlMessage) => {
    window.__sent.push(message);
    if (!window.__answer) return;
    setTimeout(() => setSnapshot((s) => relayAnswer(s, message) ?? s), 50);
  };
  return (
    <main>
      <section class="card room-panel" id="room">
        <h2>我们的小空间</h2>
        <SharedPetSection snapshot={snapshot} send={send} profileName="default" deps={deps} />
        <details open>
          <summary>一起玩一局默契翻牌</summary>
          <CardGame snapshot={snapshot} send={send} profileName="default" deps={deps} />
        </details>
      </section>
    </main>
  );
}

const query = new URLSearchParams(window.location.search);
window.__sent = [];
window.__answer = true;
render(
  <Harness
    initial={{
      pet: query.get('pet') ?? 'none',
      game: query.get('game') ?? 'none',
      connected: query.get('connected') !== 'false',
      peerAvatar: query.get('avatar') === 'cloud' ? 'cloud' : 'cool-cat',
    }}
  />,
  document.getElementById('root')!,
);
