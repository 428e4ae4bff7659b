// "我们的小日子": the couple's shared days with their countdowns, near reminders and the
// form that proposes a new one. Days become shared once the partner confirms them.
import { useEffect, useRef, useState } from 'preact/hooks';
import { IsolatedLine } from '../bidi';
import { pageTimers, type Timers } from '../characters/timers';
import { ShowMore, useShownPart } from '../panel/shown-part';
import { handOff, useRelayWait } from '../panel/relay-wait';
import type { SectionProps } from '../panel/section-props';
import type { Snapshot } from '../relay/snapshot';
import { useRecordChecks } from '../common/record-checks';
import { localToday } from './days';
import { dayAccept, dayAdd, dayRemove } from '../relay/builders';
import { DayForm } from './DayForm';
import { DayRow } from './DayRow';
import { FORM_ERROR, canSubmit, checkDraft, dueReminders, initialDraft, reminderLine } from './rules';
import type { DayDraft } from './rules';
import './days.css';

/** Rows (and reminders) rendered at first and added by each "显示更多日子"; the relay shares at most 20. */
export const DAYS_STEP = 20;

/** Countdowns and reminders move on at local midnight without waiting for a snapshot. */
export const TODAY_REFRESH_MS = 60_000;

/** The snapshot parts the section reads; the room panel renders it again only when one changes. */
export const daysReads = ['days', 'paired', 'connected', 'error'] as const satisfies ReadonlyArray<keyof Snapshot>;

export interface DaysSectionProps extends Omit<SectionProps, 'snapshot'> {
  snapshot: Pick<Snapshot, (typeof daysReads)[number]>;
  /** The clock that decides today; the machine's by default. */
  now?: () => number;
  /** What moves today on; the page's by default. */
  timers?: Timers;
}

export function DaysSection({ snapshot, send, deps, now = Date.now, timers = pageTimers }: DaysSectionProps) {
  const [today, setToday] = useState(() => localToday(now()));
  const [formOpen, setFormOpen] = useState(false);
  const [draft, setDraft] = useState<DayDraft>(() => initialDraft(localToday(now())));
  // A submission waits until the day list changes (the relay took the day) or a failure arrives.
  const busy = useRelayWait(snapshot, (s) => s.days);
  const [formError, setFormError] = useState('');
  const checks = useRecordChecks();

  // Started once: a new clock or timers object does not restart the refresh.
  const drive = useRef({ now, timers });
  drive.current = { now, timers };
  useEffect(() => {
    const { timers } = drive.current;
    const handle = timers.setInterval(() => setToday(localToday(drive.current.now())), TODAY_REFRESH_MS);
    return () => timers.clearInterval(handle);
  }, []);

  const days = snapshot.days ?? [];
  const part = useShownPart(days.length, DAYS_STEP);
  const shownDays = days.slice(0, part.count);
  const peerId = snapshot.paired?.peerId;
  const connected = snapshot.connected;
  // The form's check needs the record checks; until they are in, the form cannot be sent yet.
  const submittable = checks !== null && canSubmit({ connected, paired: snapshot.paired !== undefined, busy: busy.busy, title: draft.title });

  const submit = () => {
    if (!checks) return;
    const day = checkDraft(checks, draft);
    if (!day) {
      setFormError(FORM_ERROR);
      return;
    }
    setFormError('');
    // The panel's `send` drops the hand-over's outcome; this one needs it, so that a message
    // that never left does not keep the form busy.
    handOff(deps.send, dayAdd(day), busy.start());
  };

  return (
    <section id="days" class="card together-days">
      <div class="section-heading">
        <h2>我们的小日子</h2>
        <button type="button" aria-expanded={formOpen} onClick={() => setFormOpen((open) => !open)}>
          {formOpen ? '收起' : '添加日子'}
        </button>
      </div>
      {!snapshot.paired && <p class="muted">配对后，一起记下纪念日、生日和见面时间。</p>}
      {days.length === 0 && <p class="muted">在一起的每一天，都值得记住。添加后，对方确认即可共同展示。</p>}
      {days.length > 0 && (
        <ul class="day-list">
          {shownDays.map((day) => (
            <DayRow
              key={day.id}
              day={day}
              today={today}
              peerId={peerId}
              connected={connected}
              onAccept={(id) => send(dayAccept(id))}
              onRemove={(id) => send(dayRemove(id))}
            />
          ))}
        </ul>
      )}
      <ShowMore part={part} label="显示更多日子" />
      {dueReminders(days, today)
        .slice(0, part.count)
        .map((day) => (
          <p key={day.id} class="day-reminder">
            <IsolatedLine line={reminderLine(day, today)} />
          </p>
        ))}
      {formOpen && (
        <DayForm
          draft={draft}
          onDraft={setDraft}
          error={formError}
          busy={busy.busy}
          canSubmit={submittable}
          onSubmit={submit}
        />
      )}
    </section>
  );
}
