// Paper and strokes, drawn the same way on the board and in the viewer.
import { DRAWING_HEIGHT, DRAWING_WIDTH } from '../relay/limits';
import type { Stroke } from '../relay/records';
import { PAPER, polylinePoints } from './board';

export function Paper() {
  return <rect class="paper" x={0} y={0} width={DRAWING_WIDTH} height={DRAWING_HEIGHT} fill={PAPER} />;
}

export function Strokes({ strokes }: { strokes: readonly Stroke[] }) {
  return (
    <>
      {strokes.map((stroke, i) => (
        <polyline
          key={i}
          points={polylinePoints(stroke.points)}
          fill="none"
          stroke={stroke.color}
          stroke-width={stroke.width}
          stroke-linecap="round"
          stroke-linejoin="round"
        />
      ))}
    </>
  );
}
