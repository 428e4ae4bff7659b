// One shared day in the list: symbol, title, countdown and what the user can do with it.
import type { StoredDay } from '../relay/records';
import { dayDetails, kindSymbol, rowAction, statusLine } from './rules';

export interface DayRowProps {
  day: StoredDay;
  today: string;
  peerId: string | undefined;
  connected: boolean;
  onAccept: (id: string) => void;
  onRemove: (id: string) => void;
}

export function DayRow({ day, today, peerId, connected, onAccept, onRemove }: DayRowProps) {
  const action = rowAction(day, peerId);
  return (
    <li class={day.accepted ? 'shared-day' : 'shared-day pending-day'}>
      <span class="day-symbol" aria-hidden="true">
        {kindSymbol(day.kind)}
      </span>
      <div class="day-text">
        <strong>
          <bdi>{day.title}</bdi>
        </strong>
        <p class="day-countdown">{statusLine(day, today)}</p>
        <small>{dayDetails(day)}</small>
      </div>
      {action === 'accept' ? (
        <div class="day-action">
          <button type="button" disabled={!connected} onClick={() => onAccept(day.id)}>
            确认共享
          </button>
          <small>不想添加可先不确认</small>
        </div>
      ) : (
        <div class="day-action">
          <button type="button" aria-label={`移除${day.title}`} disabled={!connected} onClick={() => onRemove(day.id)}>
            移除
          </button>
        </div>
      )}
    </li>
  );
}
