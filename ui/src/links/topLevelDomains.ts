// The endings that make a bare domain or an e-mail address count as a link.
// "www." addresses and addresses with a scheme need none of them.
export const LINK_TOP_LEVEL_DOMAINS: ReadonlySet<string> = new Set([
  "com", "org", "net", "io", "co", "dev", "app", "ai", "info", "biz", "me", "pro", "edu", "gov", "mil", "int",
  "xyz", "tech", "online", "shop", "site", "store", "blog", "cloud", "club", "live", "news", "media", "design",
  "agency", "art", "software", "page", "link", "world", "life", "tv", "fm", "ly", "sh", "to", "cc", "gg", "us",
  "uk", "de", "fr", "nl", "be", "lu", "eu", "ca", "au", "nz", "jp", "cn", "kr", "in", "br", "mx", "ar", "cl",
  "ru", "ua", "es", "it", "pt", "se", "no", "dk", "fi", "is", "ch", "at", "pl", "cz", "sk", "hu", "ro", "bg",
  "gr", "ie", "tr", "za", "sg", "hk", "tw", "il", "ae",
]);
