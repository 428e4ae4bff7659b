// The two rows of choices: mood and activity, then how long the status holds and the colour.
import { activityKeys, activityLabels, moodKeys, moodLabels } from '../relay/labels';
import type { ActivityKey, ColorKey, MoodKey, ProfileDuration } from '../relay/labels';
import { colorChoices, durationChoices, isDuration } from './rules';
import type { StatusDraft } from './rules';

export interface StatusFieldsProps {
  draft: StatusDraft;
  duration: ProfileDuration;
  onEdit: (change: Partial<StatusDraft>) => void;
  onDuration: (minutes: ProfileDuration) => void;
}

export function StatusFields({ draft, duration, onEdit, onDuration }: StatusFieldsProps) {
  return (
    <>
      <div class="status-fields">
        <label>
          心情
          <select
            aria-label="我的心情"
            value={draft.mood}
            onChange={(e) => onEdit({ mood: e.currentTarget.value as MoodKey })}
          >
            {moodKeys.map((key) => (
              <option key={key} value={key}>
                {moodLabels[key]}
              </option>
            ))}
          </select>
        </label>
        <label>
          正在做什么
          <select
            aria-label="我的活动"
            value={draft.activity}
            onChange={(e) => onEdit({ activity: e.currentTarget.value as ActivityKey })}
          >
            {activityKeys.map((key) => (
              <option key={key} value={key}>
                {activityLabels[key]}
              </option>
            ))}
          </select>
        </label>
      </div>
      <div class="status-fields">
        <label>
          状态有效期
          <select
            aria-label="状态有效期"
            value={String(duration)}
            onChange={(e) => {
              const minutes = Number(e.currentTarget.value);
              if (isDuration(minutes)) onDuration(minutes);
            }}
          >
            {durationChoices.map(({ minutes, label }) => (
              <option key={minutes} value={String(minutes)}>
                {label}
              </option>
            ))}
          </select>
        </label>
        <label>
          云朵配色
          {/* The cat wears its own colours; the cloud's colour is kept and still sent. */}
          <select
            aria-label="角色配色"
            value={draft.color}
            disabled={draft.avatar === 'cool-cat'}
            onChange={(e) => onEdit({ color: e.currentTarget.value as ColorKey })}
          >
            {colorChoices.map(({ key, label }) => (
              <option key={key} value={key}>
                {label}
              </option>
            ))}
          </select>
        </label>
      </div>
    </>
  );
}
