// One small figure per mood, so the user sees each face before choosing it.
import { Character } from '../characters';
import type { MoodKey } from '../relay/labels';
import { moodChoices } from './rules';
import type { StatusDraft } from './rules';

export interface MoodPreviewsProps {
  draft: StatusDraft;
  onChoose: (mood: MoodKey) => void;
}

export function MoodPreviews({ draft, onChoose }: MoodPreviewsProps) {
  return (
    <div class="mood-previews" role="group" aria-label="心情人物预览">
      {moodChoices.map(({ key, label }) => (
        <button
          key={key}
          type="button"
          aria-pressed={key === draft.mood}
          data-mood={key}
          onClick={() => onChoose(key)}
        >
          <Character profile={{ ...draft, mood: key, activity: 'free' }} />
          <span>{label}</span>
        </button>
      ))}
    </div>
  );
}
