// The panel's status editor.
export { StatusEditor, statusEditorReads, type StatusEditorProps } from './StatusEditor';
export { useStatusEditor, type StatusEditorState } from './editor-state';
export {
  DEFAULT_DURATION,
  characterName,
  clipNickname,
  closedSummary,
  draftFrom,
  durationChoices,
  durationLabels,
  nicknameSavable,
  openSummary,
  statusMessage,
  type StatusDraft,
} from './rules';
