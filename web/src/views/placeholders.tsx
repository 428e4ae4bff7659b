// Stand-ins for views whose own modules arrive later.

export function UpdateBar() {
  return null;
}
