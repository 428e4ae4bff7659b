// The form that proposes a new shared day to the partner.
import { EARLIEST_DATE, LATEST_DATE } from './dates';
import { dayKindLabels } from '../relay/labels';
import type { DayKind, RemindDays } from '../relay/labels';
import { DAY_TITLE_MAX } from '../relay/limits';
import { canRepeat, dayKindKeys, remindDays, remindLabels, withKind } from './rules';
import type { DayDraft } from './rules';

export interface DayFormProps {
  draft: DayDraft;
  onDraft: (draft: DayDraft) => void;
  error: string;
  busy: boolean;
  canSubmit: boolean;
  onSubmit: () => void;
}

export function DayForm({ draft, onDraft, error, busy, canSubmit, onSubmit }: DayFormProps) {
  return (
    <form
      class="day-form"
      onSubmit={(e) => {
        e.preventDefault();
        if (canSubmit) onSubmit();
      }}
    >
      <label>
        日子名称
        <input
          type="text"
          aria-label="日子名称"
          maxLength={DAY_TITLE_MAX}
          placeholder="例如：第一次见面的日子"
          value={draft.title}
          onInput={(e) => onDraft({ ...draft, title: e.currentTarget.value })}
        />
      </label>
      <div class="status-fields">
        <label>
          类型
          <select
            aria-label="日子类型"
            value={draft.kind}
            onChange={(e) => onDraft(withKind(draft, e.currentTarget.value as DayKind))}
          >
            {dayKindKeys.map((kind) => (
              <option key={kind} value={kind}>
                {dayKindLabels[kind]}
              </option>
            ))}
          </select>
        </label>
        <label>
          日期
          <input
            type="date"
            aria-label="日子日期"
            min={EARLIEST_DATE}
            max={LATEST_DATE}
            value={draft.date}
            onInput={(e) => onDraft({ ...draft, date: e.currentTarget.value })}
          />
        </label>
      </div>
      <div class="status-fields">
        <label>
          提前提醒
          <select
            aria-label="提前提醒"
            value={String(draft.remind)}
            onChange={(e) => onDraft({ ...draft, remind: Number(e.currentTarget.value) as RemindDays })}
          >
            {remindDays.map((n) => (
              <option key={n} value={String(n)}>
                {remindLabels[n]}
              </option>
            ))}
          </select>
        </label>
        <label class="annual-check">
          <input
            type="checkbox"
            checked={draft.annual}
            disabled={!canRepeat(draft.kind)}
            onChange={(e) => onDraft({ ...draft, annual: e.currentTarget.checked })}
          />
          每年重复
        </label>
      </div>
      <p class="muted">提醒在应用中显示；2 月 29 日在非闰年按 2 月 28 日提醒。共享上限 20 个。</p>
      {error && (
        <p class="error" role="alert">
          {error}
        </p>
      )}
      <button type="submit" class="primary" disabled={!canSubmit}>
        {busy ? '正在添加…' : '邀请对方共同记住'}
      </button>
    </form>
  );
}
