// Stand-ins for views whose own modules arrive later.

export function PetView() {
  return <div class="pet-placeholder" />;
}

export function UpdateBar() {
  return null;
}
