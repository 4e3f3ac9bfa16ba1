// Pages of the maker's web site, opened in the system's default browser.
const SITE = "https://www.tesmora.com";

export const siteLinks = {
  documentation: `${SITE}/documentation.html?guide=Welcome`,
  changelog: `${SITE}/changelog.html`,
  updateManifest: `${SITE}/downloads/latest.json`,
  eula: `${SITE}/eula.html`,
  privacyPolicy: `${SITE}/privacy.html`,
  thirdPartyLicenses: `${SITE}/third-party-licenses.html`,
} as const;
