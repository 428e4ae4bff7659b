// Stand-ins for views whose own modules arrive later.

/** Starts the hidden manager page; replaced by the real manager module. */
export async function startManager(): Promise<void> {}
