// The days section, hosted by the room panel's "we" tab.
export { DaysSection, TODAY_REFRESH_MS, daysReads, type DaysSectionProps } from './DaysSection';
export {
  FORM_ERROR,
  canSubmit,
  checkDraft,
  dayDetails,
  dueReminders,
  initialDraft,
  kindSymbol,
  rowAction,
  withKind,
  type DayDraft,
} from './rules';
