// What a handler of the simulated core throws: CoreError for an error text,
// ConnectionLost for a call that never reached the core.
export class CoreError {
  constructor(readonly text: string) {}
}

export class ConnectionLost {}
