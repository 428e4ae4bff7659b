// What the page does with each control message from the pet, the panel and
// the native menus: a few operations are its own, every other one goes to the relay.
import { controlFailureText } from '../relay/errors';
import { actionAck, receiveSet } from '../relay/builders';
import { isLetter } from '../relay/record-rules';
import type { ResultMessage } from '../relay/server-messages';
import { initialSnapshot } from '../relay/snapshot';
import type { ControlFailure } from '../relay/snapshot';
import { gesturesHeldOff, hasExpired } from './actions';
import { connect, endAttempt } from './connection';
import { DIAGNOSTIC, recordDiagnostic } from './diagnostics';
import { failureMessage } from './env';
import { publish } from './publish';
import { READS_KEPT, REPLIED_KEPT, appendKeepingLast, markSending } from './receipts';
import { rejectAllPending, reportClientError, request } from './requests';
import type { RelayMessage } from './requests';
import { pairScopedReset, reception, stopRetryTimer, stopWatchdog } from './state';
import type { Manager } from './state';

/** What the user is told when a control operation has succeeded. */
export const OUTCOME_NOTICE = {
  diagnosticsSaved: '诊断文件已保存：',
  petHidden: '桌宠已隐藏，暂停接收互动',
  petShown: '桌宠已显示',
  stored: '心意已存入信箱，对方离线也能领取（最多 7 天）',
  sent: '互动已发送',
  ticket: '问题编号已生成，请连同问题描述发给群主',
  placeShared: '城市分享已更新',
  placeStopped: '已停止分享城市',
  gameInvited: '已邀请对方玩一局默契翻牌',
  dayAdded: '已邀请对方确认这个日子',
  dayAccepted: '这个日子已成为共同记录',
  dayRemoved: '已移除这个日子',
} as const;

export const UNPAIR_FIRST = '请先取消配对请求或解除现有配对';

type Control = RelayMessage & { op?: unknown };

/** Whether the operation ends with the frame's publish (false: it ended early). */
type Outcome = boolean;

/** The common frame: clear the texts, carry out, turn a failure into `error`, publish. */
export async function handleControl(m: Manager, payload: unknown): Promise<void> {
  // `relay` passes any JSON value on; only an object can be an operation.
  if (typeof payload !== 'object' || payload === null || Array.isArray(payload)) return;
  const message = payload as Control;
  const cleared = m.snapshot.error !== undefined || m.snapshot.notice !== undefined;
  delete m.snapshot.error;
  delete m.snapshot.failure;
  delete m.snapshot.notice;
  try {
    if (!(await carryOut(m, message, cleared))) return;
  } catch (f) {
    m.snapshot.error = controlFailureText(failureMessage(f));
    m.snapshot.failure = failureOf(message);
  }
  await publish(m);
}

function failureOf(message: Control): ControlFailure {
  const failure: ControlFailure = { op: typeof message.op === 'string' ? message.op : '' };
  if (typeof message.id === 'string') failure.id = message.id;
  return failure;
}

function carryOut(m: Manager, message: Control, cleared: boolean): Promise<Outcome> {
  switch (message.op) {
    case 'native.diagnostics':
      return exportDiagnostics(m);
    case 'ui.telemetry':
      return Promise.resolve(false);
    case 'ui.client.error':
      return Promise.resolve(clientError(m, message));
    case 'server.change':
      return changeServer(m, message);
    case 'native.reconnect':
      return reconnect(m);
    case 'native.toggle':
      return toggle(m);
    case 'ui.read':
    case 'ui.shown':
      return acknowledgeShown(m, message);
    case 'action.send':
      return sendAction(m, message);
    default:
      return forward(m, message, cleared);
  }
}

async function exportDiagnostics(m: Manager): Promise<Outcome> {
  const path = await m.env.invoke('diagnostic_export');
  m.snapshot.notice = OUTCOME_NOTICE.diagnosticsSaved + String(path);
  return true;
}

function clientError(m: Manager, message: Control): Outcome {
  const code = message.code === DIAGNOSTIC.unhandledRejection ? DIAGNOSTIC.unhandledRejection : DIAGNOSTIC.clientError;
  recordDiagnostic(m, code);
  reportClientError(m, code);
  return false;
}

async function changeServer(m: Manager, message: Control): Promise<Outcome> {
  if (m.snapshot.paired || m.snapshot.request) throw new Error(UNPAIR_FIRST);
  await m.env.invoke('set_server', { server: message.server });
  m.suspended = true;
  // An attempt still opening the old address ends silently and does not hold off the new one.
  endAttempt(m);
  try {
    stopWatchdog(m);
    stopRetryTimer(m);
    await m.env.invoke('socket_close');
    rejectAllPending(m);
    const info = (await m.env.invoke('native_info')) as { server: string };
    m.snapshot = initialSnapshot(info.server);
  } finally {
    m.suspended = false;
  }
  m.retryCount = 0;
  await connect(m);
  return false;
}

async function reconnect(m: Manager): Promise<Outcome> {
  stopWatchdog(m);
  stopRetryTimer(m);
  await m.env.invoke('socket_close');
  rejectAllPending(m);
  m.snapshot.connected = false;
  pairScopedReset(m.snapshot);
  m.retryCount = 0;
  await connect(m);
  return false;
}

async function toggle(m: Manager): Promise<Outcome> {
  const hide = !m.hidden;
  if (m.snapshot.connected) await request(m, receiveSet(!hide));
  await m.env.invoke('pet_visible', { visible: !hide });
  m.hidden = hide;
  m.snapshot.receive = !hide;
  m.snapshot.notice = hide ? OUTCOME_NOTICE.petHidden : OUTCOME_NOTICE.petShown;
  return true;
}

async function acknowledgeShown(m: Manager, message: Control): Promise<Outcome> {
  const s = m.snapshot;
  const id = message.id;
  const action = s.actions.find((a) => a.id === id);
  if (!action || hasExpired(action, m.env.now())) return false;
  if (!isLetter(action.kind) && gesturesHeldOff(reception(m))) return false;
  await request(m, actionAck(action.id, 'shown'));
  if (message.op === 'ui.read') m.snapshot.reads = appendKeepingLast(m.snapshot.reads, action.id, READS_KEPT);
  return true;
}

async function sendAction(m: Manager, message: Control): Promise<Outcome> {
  const id = String(message.id);
  markSending(m.snapshot, id);
  // A gesture is live: it leaves at once. The "sending" state goes out with this publish, or
  // with the next when one is in flight; an outcome that comes first may take its place.
  void publish(m);
  let r: ResultMessage;
  try {
    r = await request(m, message);
  } catch (f) {
    m.snapshot.receipts[id] = 'failed';
    throw f;
  }
  const s = m.snapshot;
  if (s.receipts[id] === 'sending') {
    if (r.phase !== undefined) s.receipts[id] = r.phase;
    else delete s.receipts[id];
  }
  if (typeof message.replyTo === 'string') s.replied = appendKeepingLast(s.replied, message.replyTo, REPLIED_KEPT);
  s.outbound = { id, kind: String(message.kind), at: m.env.now() };
  s.notice = r.phase === 'stored' ? OUTCOME_NOTICE.stored : OUTCOME_NOTICE.sent;
  return true;
}

/** Notices of the forwarded operations that have one. */
function forwardedNotice(message: Control): string | undefined {
  switch (message.op) {
    case 'diagnostic.report':
      return OUTCOME_NOTICE.ticket;
    case 'place.set': {
      const cityId = (message.place as { cityId?: unknown } | undefined)?.cityId;
      return typeof cityId === 'string' && cityId !== '' ? OUTCOME_NOTICE.placeShared : OUTCOME_NOTICE.placeStopped;
    }
    case 'game.create':
      return OUTCOME_NOTICE.gameInvited;
    case 'day.add':
      return OUTCOME_NOTICE.dayAdded;
    case 'day.accept':
      return OUTCOME_NOTICE.dayAccepted;
    case 'day.remove':
      return OUTCOME_NOTICE.dayRemoved;
    default:
      return undefined;
  }
}

/**
 * Sends any other operation. Texts that it cleared are published before the request, so
 * that a section waiting on it sees its failure arrive as a new text, even one that
 * repeats the last failure; the request goes out without waiting for that publish.
 */
async function forward(m: Manager, message: Control, cleared: boolean): Promise<Outcome> {
  if (cleared) void publish(m);
  const r = await request(m, message);
  if (message.op === 'diagnostic.report') {
    if (r.ticket === undefined) delete m.snapshot.ticket;
    else m.snapshot.ticket = r.ticket;
  }
  const notice = forwardedNotice(message);
  if (notice !== undefined) m.snapshot.notice = notice;
  return true;
}
