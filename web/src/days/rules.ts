// The days section's rules: what each row offers, which days are reminded, and the form's check.
import type { LineAround } from '../bidi';
import { countdownText, daysUntil } from './days';
import { dayKindKeys, dayKindLabels, remindDays } from '../relay/labels';
import type { DayKind, RemindDays } from '../relay/labels';
import type { RecordChecks } from '../common/record-checks';
import type { Day, StoredDay } from '../relay/records';

export { dayKindKeys, remindDays };

export const remindLabels: Readonly<Record<RemindDays, string>> = {
  0: '当天',
  1: '1 天',
  3: '3 天',
  7: '7 天',
};

/** The symbol a row shows for its kind. */
export function kindSymbol(kind: string): string {
  if (kind === 'meet') return '♡';
  if (kind === 'birthday') return '♧';
  return '▦';
}

/** Only birthdays and anniversaries may repeat every year. */
export function canRepeat(kind: DayKind): boolean {
  return kind === 'birthday' || kind === 'anniversary';
}

/** The small line under a day's title: its date, its kind and whether it repeats. */
export function dayDetails(day: Pick<StoredDay, 'date' | 'kind' | 'annual'>): string {
  const label = dayKindLabels[day.kind as DayKind] ?? day.kind;
  return `${day.date} · ${label}${day.annual ? ' · 每年重复' : ''}`;
}

export const PENDING_LINE = '等待双方确认';

/** The countdown, or the waiting line while only one side has confirmed. */
export function statusLine(day: StoredDay, today: string): string {
  return day.accepted ? countdownText(day, today) : PENDING_LINE;
}

/**
 * A day the partner proposed waits for my confirmation; every other day (accepted ones of
 * either side, my own open proposals) can be removed.
 */
export function rowAction(day: Pick<StoredDay, 'accepted' | 'creator'>, peerId: string | undefined): 'accept' | 'remove' {
  return !day.accepted && peerId !== undefined && day.creator === peerId ? 'accept' : 'remove';
}

/** Accepted days, in list order, that fall within their reminder window; "together" never does. */
export function dueReminders(days: readonly StoredDay[], today: string): StoredDay[] {
  return days.filter((day) => {
    if (!day.accepted || day.kind === 'together') return false;
    const c = daysUntil(day, today);
    return c >= 0 && c <= day.remind;
  });
}

export function reminderLine(day: StoredDay, today: string): LineAround {
  return ['♡ ', day.title, ` · ${countdownText(day, today)}`];
}


/** The form's fields as the user left them. */
export interface DayDraft {
  title: string;
  date: string;
  kind: DayKind;
  annual: boolean;
  remind: RemindDays;
}

export function initialDraft(today: string): DayDraft {
  return { title: '', date: today, kind: 'anniversary', annual: true, remind: 3 };
}

/** Choosing a kind also decides whether it repeats. */
export function withKind(draft: DayDraft, kind: DayKind): DayDraft {
  return { ...draft, kind, annual: canRepeat(kind) };
}

export const FORM_ERROR = '请填写名称和有效日期';

/** The Day that "day.add" carries (title trimmed), or null when a field breaks the record's rules. */
export function checkDraft(checks: RecordChecks, draft: DayDraft): Day | null {
  return checks.checkDay({ title: draft.title, date: draft.date, kind: draft.kind, annual: draft.annual, remind: draft.remind });
}

export interface SubmitGate {
  connected: boolean;
  paired: boolean;
  busy: boolean;
  title: string;
}

/** The submit button is usable only while connected, paired, idle and with a title. */
export function canSubmit(gate: SubmitGate): boolean {
  return gate.connected && gate.paired && !gate.busy && gate.title.trim() !== '';
}
