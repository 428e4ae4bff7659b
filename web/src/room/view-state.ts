// What the room panel remembers between renderings. None of it is stored; all of it starts
// again when the pair changes (a new pairing, or the pairing ends).
import { useResetOn } from '../common/reset-on';
import type { PendingChat, PendingMemory, RoomTab } from './rules';

export interface RoomViewState {
  tab: RoomTab;
  lettersOpen: boolean;
  chatText: string;
  searchText: string;
  /** The chat list shows the room's search result instead of its chat. */
  searchShown: boolean;
  memoryText: string;
  taskGoal: string;
  selectedTask: string | null;
  pendingChat: PendingChat | null;
  pendingMemory: PendingMemory | null;
}

export const initialViewState = (): RoomViewState => ({
  tab: 'chat',
  lettersOpen: false,
  chatText: '',
  searchText: '',
  searchShown: false,
  memoryText: '',
  taskGoal: '',
  selectedTask: null,
  pendingChat: null,
  pendingMemory: null,
});

export type UpdateView = (patch: Partial<RoomViewState>) => void;
/** The newest view state of the pair a handler began with; none once the pair has changed. */
export type NewestView = () => RoomViewState | undefined;

/**
 * The view state for one pair. Updates merge into the newest value, so several in one
 * handler all hold; a new pair key replaces the whole state in the render that sees it.
 */
export function useRoomViewState(pairKey: string): [RoomViewState, UpdateView, NewestView] {
  // A handler of an earlier pair does not write into the new pair's state.
  const [view, setView, newest] = useResetOn(pairKey, initialViewState);
  return [view, (patch) => setView((current) => ({ ...current, ...patch })), newest];
}
