// What the page boot and the panel's sections use from the panel frame.
export { PanelPage, type PanelPageProps } from './PanelPage';
export { defaultPanelDeps, type PanelDeps } from './deps';
export { useSettingsFrameState, type SettingsFrameState } from './frame-state';
export { useResetOn, type Change } from '../common/reset-on';
export { DEFAULT_PROFILE, scrollToSection, usePanelNative, type PanelNative } from './native';
export { clockText, partnerReachable, partnerStatusText, statusTimeText } from './partner';
export { receiptLabel, receiptLabels, receiptsInOrder, type ReceiptRow } from './receipts';
export { PAIRING_CODE_LENGTH, codeEntryComplete, filterCodeEntry, groupedCode } from './code-entry';
export { PairingSection, type PairingSectionProps } from './PairingSection';
export { panelSlots } from './slots';
export type {
  PanelSections,
  LettersSectionProps,
  RoomPanelProps,
  SectionProps,
  SettingsSectionProps,
} from './section-props';
