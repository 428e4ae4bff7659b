// One AI suggestion: checked against its sources, corrected if need be, then proposed to the
// partner as an ordinary memory or day. The card then looks for its proposal in the room and
// gives up after a while without it.
import { useEffect, useRef, useState } from 'preact/hooks';
import type { ControlMessage } from '../control-sender';
import { dayAdd, memoryPropose } from '../relay/builders';
import { useRecordChecks } from '../common/record-checks';
import type { RecordChecks } from '../common/record-checks';
import { DAY_TITLE_MAX, MEMORY_TEXT_MAX } from '../relay/limits';
import type { Day, StoredDay } from '../relay/records';
import type { Memory, Suggestion } from '../relay/room-records';
import { ConfirmButton } from './ConfirmButton';
import type { RoomView } from './context';
import { isBlank } from './rules';

/** How long a card waits for its proposal to show up. */
export const PROPOSAL_WAIT_MS = 10_000;
export const PROPOSAL_UNCONFIRMED = '暂未确认提交成功，请查看连接状态后重试。';
export const HANDOFF_FAILED = '提交未完成，请重试';
// One empty list, so that a snapshot without days does not look like a change at every render.
const NO_DAYS: readonly StoredDay[] = [];

/** The suggested day with the card's title and date, checked by the Day rules. */
export function suggestedDay(
  checks: RecordChecks,
  suggestion: Extract<Suggestion, { kind: 'day' }>,
  title: string,
  date: string,
): Day | null {
  return checks.checkDay({ ...suggestion.day, title, date });
}

/** Whether the proposal made from this card is back in the room. */
export function proposalFound(
  suggestion: Suggestion,
  text: string,
  date: string,
  self: string,
  memories: readonly Memory[],
  days: readonly StoredDay[],
): boolean {
  const title = text.trim();
  if (suggestion.kind === 'memory') return memories.some((m) => m.creator === self && m.text === title);
  return days.some((d) => d.creator === self && d.title === title && d.date === date);
}

export function SuggestionCard({ suggestion, ctx }: { suggestion: Suggestion; ctx: RoomView }) {
  const isDay = suggestion.kind === 'day';
  const [text, setText] = useState(() => (suggestion.kind === 'day' ? suggestion.day.title : suggestion.text));
  const [date, setDate] = useState(() => (suggestion.kind === 'day' ? suggestion.day.date : ''));
  const [waiting, setWaiting] = useState(false);
  const [done, setDone] = useState(false);
  const [message, setMessage] = useState('');
  const checks = useRecordChecks();
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const live = useRef(true);

  const stopTimer = () => {
    if (timer.current !== null) clearTimeout(timer.current);
    timer.current = null;
  };
  useEffect(
    () => () => {
      live.current = false;
      stopTimer();
    },
    [],
  );

  const self = ctx.room.self;
  const memories = ctx.room.memories;
  const days = ctx.snapshot.days ?? NO_DAYS;
  // The check runs when waiting starts and whenever what it looks at changes meanwhile; each
  // run without the proposal starts the wait again.
  useEffect(() => {
    if (!waiting) return undefined;
    if (proposalFound(suggestion, text, date, self, memories, days)) {
      setWaiting(false);
      setDone(true);
      return undefined;
    }
    timer.current = setTimeout(() => {
      timer.current = null;
      setWaiting(false);
      setMessage(PROPOSAL_UNCONFIRMED);
    }, PROPOSAL_WAIT_MS);
    return stopTimer;
  }, [waiting, memories, days, text, date, self]);

  if (done) return <p class="muted">已提交，等待TA确认。</p>;

  // Until the record checks are in, a day suggestion cannot be confirmed yet.
  const day = suggestion.kind === 'day' && checks ? suggestedDay(checks, suggestion, text, date) : null;
  const ready = !ctx.disabled && !waiting && !isBlank(text) && (!isDay || day !== null);

  const confirm = () => {
    let outgoing: ControlMessage;
    if (suggestion.kind === 'day') {
      if (day === null) return;
      outgoing = dayAdd(day);
    } else {
      outgoing = memoryPropose(text);
    }
    setWaiting(true);
    setMessage('');
    const failed = () => {
      if (!live.current) return;
      stopTimer();
      setWaiting(false);
      setMessage(HANDOFF_FAILED);
    };
    // This send is the one whose hand-off the card reports, so it goes to the sender itself.
    try {
      ctx.deps.send(outgoing).catch(failed);
    } catch {
      failed();
    }
  };

  return (
    <article class="room-memory suggestion">
      <strong>AI建议 · {isDay ? '共同日子' : '共同记忆'}</strong>
      <input
        type="text"
        aria-label="修改AI建议"
        maxLength={isDay ? DAY_TITLE_MAX : MEMORY_TEXT_MAX}
        value={text}
        onInput={(e) => setText(e.currentTarget.value)}
      />
      {isDay && <input type="date" aria-label="修改建议日期" value={date} onInput={(e) => setDate(e.currentTarget.value)} />}
      <p class="muted">请核对原消息；不确定的日期可改正或暂不添加。</p>
      <div class="row sources">
        {suggestion.sources.map((id, i) => (
          <button key={`${id}-${i}`} type="button" class="text-button" onClick={() => ctx.showMessage(id)}>
            查看来源
          </button>
        ))}
      </div>
      <ConfirmButton
        label="核对好了，请TA确认"
        message={isDay ? '把这个日期作为共同日子提议发给TA？' : '把这段内容作为共同记忆提议发给TA？'}
        context={JSON.stringify([text, date])}
        disabled={!ready}
        onConfirm={confirm}
      />
      {message !== '' && <p role="alert">{message}</p>}
    </article>
  );
}
