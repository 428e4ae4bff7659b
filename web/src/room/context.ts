// What the room panel hands the views inside its tabs.
import type { PanelDeps } from '../panel/deps';
import type { SectionProps } from '../panel/section-props';
import type { Room } from '../relay/room-records';
import type { Snapshot } from '../relay/snapshot';
import type { NewestView, RoomViewState, UpdateView } from './view-state';

export interface RoomView {
  snapshot: Snapshot;
  room: Room;
  send: SectionProps['send'];
  deps: PanelDeps;
  view: RoomViewState;
  update: UpdateView;
  /** The view state as it stands now, for a handler that waited. */
  newest: NewestView;
  /** True while not connected: every control that sends is off. */
  disabled: boolean;
  /** Connected, not busy, both consents given and the AI configured. */
  aiAvailable: boolean;
  /** Shows one message in the chat tab's search list (a citation, a suggestion's source). */
  showMessage: (id: string) => void;
}
