// The care card: the gestures I can send the partner at once.
import { careActions } from '../relay/labels';
import type { CareAction } from '../relay/labels';

/** Shown until the grid is expanded. */
export const CARE_COLLAPSED_COUNT = 4;

export interface CareCardProps {
  reachable: boolean;
  expanded: boolean;
  onToggle: () => void;
  onCare: (action: CareAction) => void;
}

export function CareCard({ reachable, expanded, onToggle, onCare }: CareCardProps) {
  const shown = expanded ? careActions : careActions.slice(0, CARE_COLLAPSED_COUNT);
  return (
    <section class="card">
      <div class="section-heading">
        <h2>替我关心你</h2>
        <span>即时动作 · 在线且方便时送达</span>
      </div>
      <div class="care-grid">
        {shown.map((action) => (
          <button type="button" key={action.kind} data-kind={action.kind} disabled={!reachable} onClick={() => onCare(action)}>
            <span class="care-icon" aria-hidden="true">
              {action.icon}
            </span>
            <span class="care-label">{action.label}</span>
            <small class="care-caption">{action.caption}</small>
          </button>
        ))}
        <button type="button" class="more-care" aria-expanded={expanded} onClick={onToggle}>
          {expanded ? '收起' : '还有戳戳、吃饭、休息和晚安 ↓'}
        </button>
      </div>
    </section>
  );
}
