import { Component, type ErrorInfo, type ReactNode } from "react";
import { i18n } from "../i18n/i18n";

interface State {
  error: Error | null;
}

// Catches every rendering error below it and shows a card with a reload
// button. Its texts come from the translation module directly, so the card
// works whatever failed.
export class ErrorBoundary extends Component<{ children: ReactNode }, State> {
  state: State = { error: null };

  static getDerivedStateFromError(thrown: unknown): State {
    return { error: thrown instanceof Error ? thrown : new Error(String(thrown)) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("Uncaught error:", error, info.componentStack);
  }

  render() {
    const { error } = this.state;
    if (!error) return this.props.children;
    return (
      <div className="flex min-h-screen flex-1 items-center justify-center bg-neutral-50 p-6 text-neutral-900 dark:bg-neutral-950 dark:text-neutral-200">
        <div role="alert" className="w-full max-w-lg rounded-2xl bg-white p-8 shadow-xl dark:bg-neutral-900">
          <h1 className="text-2xl font-bold">{i18n.t("errorBoundary.title")}</h1>
          <p className="mt-2 text-neutral-600 dark:text-neutral-300">{i18n.t("errorBoundary.body")}</p>
          <pre className="mt-4 max-h-[200px] overflow-auto rounded-lg bg-neutral-100 p-3 font-mono text-sm whitespace-pre-wrap dark:bg-neutral-950">
            {error.message}
          </pre>
          <button
            type="button"
            onClick={() => window.location.reload()}
            className="mt-6 w-full rounded-xl bg-accent-600 px-4 py-2.5 font-medium text-white hover:bg-accent-500"
          >
            {i18n.t("errorBoundary.refresh")}
          </button>
        </div>
      </div>
    );
  }
}
