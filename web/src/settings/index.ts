// The panel's settings section and its diagnostics box.
export { SettingsSection, settingsReads, type SettingsProps } from './SettingsSection';
export { DiagnosticsBox, type DiagnosticsBoxProps } from './DiagnosticsBox';
export {
  DEFAULT_CATEGORY,
  categoryChoices,
  categoryLabels,
  menuPoint,
  serverChangeBlocked,
  settingsHint,
  shortcutText,
} from './rules';
