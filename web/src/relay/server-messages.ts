// What the relay (and, for "transport.closed", the native side) sends to the manager page.
// The client relies on these shapes but does not check received records in depth.
import type { Action, PairRequest, Pairing, Place, Profile, StoredDay } from './records';
import type { ReceiptPhase } from './labels';
import type { Game, Room } from './room-records';

/** The `rid` of the result that answers the opening auth message. */
export const AUTH_RID = 'auth';

export interface ResultMessage {
  type: 'result';
  rid: string;
  ok: boolean;
  /** The failure code when `ok` is false. */
  error?: string;
  /** The relay's trace id of a failure. */
  traceId?: string;
  /** In the result of "action.send". */
  phase?: Extract<ReceiptPhase, 'stored' | 'accepted'>;
  /** In the result of "diagnostic.report": the problem number. */
  ticket?: string;
}

export interface StateMessage {
  type: 'state';
  dnd: boolean;
  receive: boolean;
  paired?: Pairing | null;
  profile: Profile;
  days?: StoredDay[];
  peerProfile?: Profile;
  place?: Place;
  peerPlace?: Place;
  game?: Game;
  room?: Room;
  peerOnline: boolean;
  peerAvailable: boolean;
}

export interface LettersSyncMessage {
  type: 'letters.sync';
  actions: Action[];
  reads: string[];
  replied?: string[];
}

export interface PairCodeMessage {
  type: 'pair.code';
  code?: string | null;
  expires: number;
}

export interface PairPendingMessage {
  type: 'pair.pending';
  request?: PairRequest | null;
  reason?: 'rejected' | 'expired';
}

export interface PairRevokedMessage {
  type: 'pair.revoked';
}

export interface ActionReceivedMessage {
  type: 'action.received';
  action: Action;
}

export interface ActionAckMessage {
  type: 'action.ack';
  id: string;
  phase: Extract<ReceiptPhase, 'received' | 'shown'>;
}

/** Made by the native side when the current connection ended by itself. */
export interface TransportClosedMessage {
  type: 'transport.closed';
}

export type ServerMessage =
  | ResultMessage
  | StateMessage
  | LettersSyncMessage
  | PairCodeMessage
  | PairPendingMessage
  | PairRevokedMessage
  | ActionReceivedMessage
  | ActionAckMessage
  | TransportClosedMessage;

export type ServerMessageType = ServerMessage['type'];

export const serverMessageTypes: readonly ServerMessageType[] = [
  'result',
  'state',
  'letters.sync',
  'pair.code',
  'pair.pending',
  'pair.revoked',
  'action.received',
  'action.ack',
  'transport.closed',
];

/** The message typed by its `type`, or null for anything the client ignores. */
export function asServerMessage(value: unknown): ServerMessage | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) return null;
  const type = (value as { type?: unknown }).type;
  if (typeof type !== 'string' || !(serverMessageTypes as readonly string[]).includes(type)) return null;
  return value as ServerMessage;
}
