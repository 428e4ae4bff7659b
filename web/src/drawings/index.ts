// The drawing composer of the letters block and the viewer of received drawings.
export { DrawingComposer, type DrawingComposerProps } from './DrawingComposer';
export { DrawingView } from './DrawingView';
export {
  FULL_DRAWING,
  FULL_STROKE,
  DRAFT_NOT_SAVED,
  boardPoint,
  extendStroke,
  parseDraft,
  pointCount,
  startStroke,
  type Sketch,
} from './board';
