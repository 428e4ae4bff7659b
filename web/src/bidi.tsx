// Texts from the partner or the relay are isolated from the words around them, so that a
// direction override inside one (U+202E) cannot reorder the page's own text.

/** A line of the page's own words around one text from outside: before, outside text, after. */
export type LineAround = readonly [before: string, outside: string, after: string];

/** The line as shown, its outside text in a `bdi` element. */
export function IsolatedLine({ line }: { line: LineAround }) {
  return (
    <>
      {line[0]}
      <bdi>{line[1]}</bdi>
      {line[2]}
    </>
  );
}
