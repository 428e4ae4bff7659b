// The whole shared state as the pages see it; only the manager window writes it.
import type { AvatarKey, ReceiptPhase } from './labels';
import { defaultProfile } from './record-rules';
import type { Action, PairRequest, Pairing, Place, Profile, StoredDay } from './records';
import type { Game, Room } from './room-records';

export interface Delivery {
  /** A new id starts the receive mail scene. */
  id: string;
  at: number;
  count: number;
}

export interface Outbound {
  /** The id of the action I sent. */
  id: string;
  kind: string;
  at: number;
}

export interface ControlFailure {
  op: string;
  id?: string;
}

/** Absent flags read as false and absent lists as empty. */
export interface Snapshot {
  server: string;
  connected: boolean;
  connecting?: boolean;
  error?: string;
  /**
   * The control message that failed last, by its op and its id when it has one, until the
   * next one is taken: a view waiting on one of its own messages tells its failure from
   * another's, although `error` holds only the newest text.
   */
  failure?: ControlFailure;
  notice?: string;
  traceId?: string;
  ticket?: string;
  dnd: boolean;
  receive: boolean;
  paired?: Pairing;
  code?: string;
  request?: PairRequest;
  profile?: Profile;
  peerProfile?: Profile;
  peerOnline?: boolean;
  peerAvailable?: boolean;
  days?: StoredDay[];
  place?: Place;
  peerPlace?: Place;
  game?: Game;
  room?: Room;
  actions: Action[];
  reads?: string[];
  replied?: string[];
  delivery?: Delivery;
  outbound?: Outbound;
  receipts: Record<string, ReceiptPhase>;
  /** My sends, oldest first. */
  receiptOrder: string[];
}

/** Shown until a real address is known. */
export const PLACEHOLDER_SERVER = 'http://127.0.0.1:4318';
export const RECEIPT_ORDER_MAX = 40;

export function initialSnapshot(server?: string | null): Snapshot {
  return {
    connected: false,
    dnd: false,
    receive: true,
    actions: [],
    receipts: {},
    receiptOrder: [],
    server: server ?? PLACEHOLDER_SERVER,
  };
}

export const PREVIEW_ID = 'preview';
export const DEMO_GAME_LIFETIME_MS = 86_400_000;
export const DEMO_QUOTA_LIMIT = 20;

export interface DemoOptions {
  /** The partner's character: "cool-cat" only when the query asks for it exactly. */
  avatar: AvatarKey;
  /** When the page started: the weather readings' time and the game's start. */
  startedAt: number;
}

/** The browser preview's paired, weather-sharing, mid-game state. */
export function demoSnapshot({ avatar, startedAt }: DemoOptions): Snapshot {
  const weather = (temperature: number, code: number) => ({ temperature, code, at: startedAt, fetched: startedAt });
  return {
    ...initialSnapshot(null),
    paired: { id: PREVIEW_ID, peerId: PREVIEW_ID },
    room: {
      self: PREVIEW_ID,
      mine: { chatAI: false, tasks: false },
      peer: { chatAI: false, tasks: false },
      aiReady: false,
      quota: { used: 0, limit: DEMO_QUOTA_LIMIT },
      busy: false,
      chat: [],
      memories: [],
      tasks: [],
    },
    profile: defaultProfile(),
    place: { cityId: 'hangzhou', weather: true, distance: true, weatherStatus: 'ready', weatherData: weather(23, 2) },
    peerPlace: { cityId: 'shanghai', weather: true, distance: true, weatherStatus: 'ready', weatherData: weather(21, 61) },
    game: {
      id: 'preview-game',
      phase: 'playing',
      isCreator: true,
      at: startedAt,
      expires: startedAt + DEMO_GAME_LIFETIME_MS,
      round: 1,
      matches: 1,
      rounds: [
        { question: 'weekend', ownChoice: 0, peerAnswered: true, revealed: { mine: 0, peer: 0, match: true } },
        { question: 'comfort', peerAnswered: true },
        { question: 'trip', peerAnswered: false },
      ],
    },
    peerProfile: { ...defaultProfile(), avatar, mood: 'miss', activity: 'focus' },
  };
}
