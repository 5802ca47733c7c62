#!/usr/bin/python3
"""Reads a component from composed AppStream catalog data, in the locale
the process runs under, as a software centre shows it.

Usage: software_centre.py CATALOG_FILE COMPONENT_ID [SEARCH_TERM...]

Prints the name, summary and description the user would read, the
keywords, where bugs are reported and where the source is, the newest
release's version and notes, then for each search term whether
AppStream's search matches the component.
"""
import locale
import sys

import gi

gi.require_version("AppStream", "1.0")
from gi.repository import AppStream, Gio  # noqa: E402


def flat(markup):
    """Text as the software centre shows it, on one line."""
    return " ".join((markup or "").split())


def main():
    catalog, component_id, terms = sys.argv[1], sys.argv[2], sys.argv[3:]
    # AppStream picks the translation by the process's locale.
    locale.setlocale(locale.LC_ALL, "")
    metadata = AppStream.Metadata()
    metadata.set_format_style(AppStream.FormatStyle.CATALOG)
    metadata.parse_file(Gio.File.new_for_path(catalog), AppStream.FormatKind.XML)
    found = [c for c in metadata.get_components() if c.get_id() == component_id]
    if not found:
        print(f"FAIL: no component {component_id} in {catalog}", file=sys.stderr)
        sys.exit(1)
    component = found[0]
    print("name:", component.get_name())
    print("summary:", component.get_summary())
    print("description:", flat(component.get_description()))
    print("keywords:", "; ".join(component.get_keywords()))
    print("bug tracker:", component.get_url(AppStream.UrlKind.BUGTRACKER))
    print("source:", component.get_url(AppStream.UrlKind.VCS_BROWSER))
    releases = component.get_releases()
    if releases:
        newest = releases[0]
        print(f"release {newest.get_version()}:", flat(newest.get_description()))
    else:
        print("release: none")
    for term in terms:
        # The search folds what the user types to lower case, as the
        # software centre's own search does.
        listed = component.search_matches(term.lower()) > 0
        print(f"search {term}:", "listed" if listed else "not listed")


if __name__ == "__main__":
    main()
