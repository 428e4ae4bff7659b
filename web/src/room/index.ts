// The room panel and the two small pieces that the room's other views share.
export { RoomPanel, type RoomPanelViewProps } from './RoomPanel';
export { emptyRoomParts, type RoomParts, type SharedPetProps } from './parts';
export { ConfirmButton, type ConfirmButtonProps } from './ConfirmButton';
export { shortTimeText } from './time';
export { aiAvailable, tabForSection, taskPhaseLabels, type RoomTab } from './rules';
