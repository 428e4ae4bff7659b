// The received gestures and letters, newest first; rebuilt from every snapshot.
import { DrawingView } from '../drawings';
import { receivedCaption } from '../pet/captions';
import type { Action } from '../relay/records';
import { isLetter } from '../relay/record-rules';
import { actionSend, letterDelete, uiRead } from '../relay/builders';
import type { ControlMessage } from '../control-sender';
import type { Snapshot } from '../relay/snapshot';
import { ShowMore, useShownPart } from '../panel/shown-part';
import { inboxOrder, letterDates, replyOffer, unreadCount } from './inbox';

export interface InboxProps {
  snapshot: Pick<Snapshot, 'actions' | 'reads' | 'replied' | 'connected'>;
  /** Gesture answers only go to a partner who can take them now. */
  reachable: boolean;
  send: (message: ControlMessage) => void;
  randomId: () => string;
  /** Answer a note or card with a note. */
  onAnswer: (letter: Action) => void;
  /** Answer a drawing with a drawing. */
  onDrawBack: () => void;
}

/** Entries rendered at first and added by each "查看更早的心意". */
export const INBOX_STEP = 20;

export function Inbox(props: InboxProps) {
  const { actions, reads } = props.snapshot;
  const part = useShownPart(actions.length, INBOX_STEP);
  if (actions.length === 0) return null;
  return (
    <section id="inbox" class="card inbox">
      <div class="section-heading">
        <h2>收到的心意 · {unreadCount(actions, reads)} 封未读</h2>
        <span>信件最多 20 封 · 可随时删除</span>
      </div>
      {inboxOrder(actions, part.count).map((action) => (
        <Entry key={action.id} action={action} {...props} />
      ))}
      <ShowMore part={part} label="查看更早的心意" />
    </section>
  );
}

function Entry({ action, snapshot, reachable, send, randomId, onAnswer, onDrawBack }: InboxProps & { action: Action }) {
  const letter = isLetter(action.kind);
  const read = letter && (snapshot.reads ?? []).includes(action.id);
  const replied = (snapshot.replied ?? []).includes(action.id);
  const offer = replyOffer(action, read, snapshot.replied);
  const connected = snapshot.connected;
  return (
    <article class="letter" data-kind={action.kind}>
      <div class="letter-meta">
        <div>
          <p class="received-title">{receivedCaption(action.kind)}</p>
          {letter && <small>{letterDates(action.at, action.expires)}</small>}
        </div>
        {letter && (
          <button type="button" aria-label="删除这封信" disabled={!connected} onClick={() => send(letterDelete(action.id))}>
            删除
          </button>
        )}
      </div>
      {letter && !read && (
        <button type="button" class="open-letter" disabled={!connected} onClick={() => send(uiRead(action.id))}>
          ✉ 打开这份心意
        </button>
      )}
      {read && <LetterBody action={action} />}
      {offer && (
        <button
          type="button"
          class="reply-button"
          disabled={offer.letter ? !connected : !reachable}
          onClick={() =>
            offer.letter ? onAnswer(action) : send(actionSend({ id: randomId(), kind: offer.answer, replyTo: action.id }))
          }
        >
          {offer.label}
        </button>
      )}
      {read && action.kind === 'drawing' && (
        <button type="button" class="draw-back" onClick={onDrawBack}>
          回一幅画
        </button>
      )}
      {replied && <small class="muted">已回应</small>}
    </article>
  );
}

function LetterBody({ action }: { action: Action }) {
  if (action.drawing) return <DrawingView drawing={action.drawing} />;
  return (
    <p class={action.kind === 'card' ? 'revealed-card' : 'note-text'} dir="auto">
      {action.text ?? ''}
    </p>
  );
}
