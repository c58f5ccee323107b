# Reads a Newick file of tavo's with R's ape and checks it against the phylogeny CSV of the same
# run: every taxon once, named by its id ("t17"), under its ancestor, with the difference of
# their origin times as its branch's length; a tree that never forks also holds its founder as
# a tip of length 0.
#
# usage: Rscript newickreaders.R PHYLOGENY.csv TREES.nwk
suppressPackageStartupMessages(library(ape))
arguments <- commandArgs(trailingOnly = TRUE)
phylogeny <- read.csv(arguments[1], colClasses = "character")
ancestor <- setNames(sub("^\\[(.*)\\]$", "\\1", phylogeny$ancestor_list), phylogeny$id)
origin <- setNames(as.numeric(phylogeny$origin_time), phylogeny$id)
fault <- function(...) stop(paste0("ape: ", ...), call. = FALSE)

trees <- read.tree(arguments[2], keep.multi = TRUE)
roots <- sum(ancestor == "")
if (length(trees) != roots) fault(length(trees), " trees for ", roots, " roots")
seen <- list()
for (tree in trees) {
  names <- c(tree$tip.label, tree$node.label)
  if (length(names) != Ntip(tree) + Nnode(tree)) fault("nodes without a label")
  named <- grepl("^t[0-9]+$", names)
  if (!all(named)) fault("a node named ", names[!named][1])
  ids <- sub("^t", "", names)
  parent <- rep(NA_integer_, length(names))
  length <- rep(NA_real_, length(names))
  parent[tree$edge[, 2]] <- tree$edge[, 1]
  length[tree$edge[, 2]] <- tree$edge.length
  above <- ids[ifelse(is.na(parent), 1L, parent)]
  tip <- !is.na(parent) & above == ids
  founders <- names(ancestor)[ancestor == ""]
  if (any(tip & (seq_along(names) > Ntip(tree) | length != 0 | !(ids %in% founders))))
    fault("tip t", ids[tip][1])
  # The founder's own tip aside, a tree forks when a node has two children.
  children <- tabulate(tree$edge[, 1], nbins = length(names))
  children[parent[tip]] <- children[parent[tip]] - 1
  if (sum(tip) != !any(children > 1)) fault(sum(tip), " founder tips in a tree")

  ids <- ids[!tip]
  above <- above[!tip]
  root <- is.na(parent[!tip])
  length <- length[!tip]
  if (any(is.na(ancestor[ids]))) fault(ids[is.na(ancestor[ids])][1], " is no taxon")
  if (any(ancestor[ids[root]] != "")) fault("t", ids[root][1], " is a root with an ancestor")
  wrong <- !root & above != ancestor[ids]
  if (any(wrong)) fault("t", ids[wrong][1], " under t", above[wrong][1])
  expected <- origin[ids] - ifelse(root, NA, origin[ifelse(root, ids, ancestor[ids])])
  wrong <- !root & length != expected
  if (any(wrong)) fault("t", ids[wrong][1], "'s length ", length[wrong][1], ", not ", expected[wrong][1])
  seen[[length(seen) + 1]] <- ids
}
seen <- unlist(seen)
if (anyDuplicated(seen)) fault("t", seen[duplicated(seen)][1], " twice")
if (!setequal(seen, names(ancestor))) fault("lacks ", head(setdiff(names(ancestor), seen), 10))
cat("ape read", length(seen), "taxa in", length(trees), "trees\n")
