// A received drawing, shown as it was drawn; it takes no input.
import { DRAWING_HEIGHT, DRAWING_WIDTH } from '../relay/limits';
import type { Drawing } from '../relay/records';
import { Paper, Strokes } from './Strokes';
import './drawings.css';

export function DrawingView({ drawing }: { drawing: Drawing }) {
  return (
    <svg class="drawing-view" viewBox={`0 0 ${DRAWING_WIDTH} ${DRAWING_HEIGHT}`} role="img" aria-label="手绘小纸条">
      <Paper />
      <Strokes strokes={drawing.strokes} />
    </svg>
  );
}
